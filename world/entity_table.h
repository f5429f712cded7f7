// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The entity table's procedures: the start-up records, the spawn template and freeing slots.
#pragma once

#include "world/game.h"

namespace world {

// Start-up: the zero-filled table with the ship in PLAYER_SLOT and the six power-up bar items.
// Also stores powerup_selected = 1 between the two, as the start-up order requires.
void init_entity_table(Game& game);

// Every field of the spawn template becomes 0.
void reset_template(Game& game);

// Copies the template into the lowest free slot from 1 to 1023; a full table drops it.
void spawn_entity(Game& game);

// Zeroes every field of slot clear_index, then sets clear_index to 0.
void clear_entity(Game& game);

// Frees a slot of the table by its kind alone (its other fields stay as they were).
void free_slot(Game& game, Entity& e);

// The free-slot index: built from the table (valid from then on), and let lapse. Between the
// two, every slot freed or filled goes through spawn_entity, clear_entity or free_slot.
void index_free_slots(Game& game);
void drop_free_slot_index(Game& game);

// The slots 1..1023 the index holds free agree with the table (tests check this).
bool free_slot_index_agrees(const Game& game);

}  // namespace world
