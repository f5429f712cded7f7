// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// torvane-level (the level tool): compiles the readable level source into "data/mapa.px", decompiles any level
// file back into source, and checks a level for cells the game cannot show or use.
#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>

#include "shell/version.h"
#include "tools/level/level_check.h"
#include "tools/level/level_decompile.h"
#include "tools/level/level_file.h"
#include "tools/level/level_source.h"

namespace {

using namespace tools::level;

constexpr int EXIT_FINDINGS = 1;  // source errors, checker findings, unreadable files

// The size test comes first because size() - 3 would wrap round for a shorter path. The match is
// case-sensitive: "mapa.px" passes, "mapa.PX" does not.
bool is_level_file_name(const std::string& path) {
  return path.size() >= 3 && path.compare(path.size() - 3, 3, ".px") == 0;
}

// An empty list gives 0, so callers that mean failure must pass at least one message.
int report_errors(const std::vector<std::string>& errors) {
  for (const auto& e : errors) std::cerr << e << "\n";
  return errors.empty() ? 0 : EXIT_FINDINGS;
}

int compile(const std::vector<std::string>& sources, const std::string& output) {
  const auto start = std::chrono::steady_clock::now();
  CompiledLevel compiled = compile_files(sources);
  // Stops before the output path is touched, so a failed compile leaves an earlier level file as
  // it was. The level is dereferenced only past this point.
  if (!compiled.errors.empty()) return report_errors(compiled.errors);
  std::string error;
  if (!write_text_file(output, level_file_text(*compiled.level), error)) {
    return report_errors({error});
  }
  // Taken after the write, so the time covers reading, compiling and writing.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  std::cout << output << ": " << compiled.cells_placed << " cells from " << compiled.enemy_types
            << " enemy types, " << LEVEL_FILE_LINES << " lines, " << ms << " ms\n";
  return 0;
}

int decompile(const std::string& input, const std::string& output) {
  const LevelFile file = read_level_file(input);
  if (!file.opened) return report_errors({input + ": cannot be read"});
  // A short file is a warning and not a failure: the source is still produced and the exit code
  // can still be 0. The warning goes to stderr so that it cannot mix with source sent to stdout.
  if (file.lines_read < LEVEL_FILE_LINES) {
    std::cerr << input << ": " << file.lines_read << " of " << LEVEL_FILE_LINES
              << " lines; the rest of the map reads as empty\n";
  }
  const std::string text = decompile_level(*file.level, input);
  // An empty output means that -o was not given.
  if (output.empty() || output == "-") {
    std::cout << text;
    return 0;
  }
  std::string error;
  return write_text_file(output, text, error) ? 0 : report_errors({error});
}

int check(const std::vector<std::string>& inputs, bool as_level, bool as_source) {
  // --level wins over --source. With neither flag, only a single name ending in .px is read as a
  // level; two names are read as sources whatever their endings.
  const bool level_file =
      as_level || (!as_source && inputs.size() == 1 && is_level_file_name(inputs.front()));
  LevelPtr level;
  // Declared outside the branches because the findings loop still needs its origins after the
  // level has been moved out.
  CompiledLevel compiled;
  if (level_file) {
    LevelFile file = read_level_file(inputs.front());
    if (!file.opened) return report_errors({inputs.front() + ": cannot be read"});
    level = std::move(file.level);
  } else {
    compiled = compile_files(inputs);
    if (!compiled.errors.empty()) return report_errors(compiled.errors);
    level = std::move(compiled.level);
  }
  const auto findings = check_level(*level);
  for (const auto& f : findings) {
    std::cout << "column " << f.column << ", row " << f.row;
    // Origins exist only for compiled source; for a level file the list is empty and must not be
    // indexed. Column 2, row 5 looks up entry 2 * 19 + 5 = 43.
    if (!level_file) std::cout << " (" << compiled.origin_of(f.column, f.row) << ")";
    std::cout << ": " << f.message << "\n";
  }
  std::cout << findings.size() << (findings.size() == 1 ? " finding" : " findings") << "\n";
  return findings.empty() ? 0 : EXIT_FINDINGS;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Compiles, decompiles and checks the Torvane 2022 level.", "torvane-level"};
  app.set_version_flag("--version", std::string("torvane-level (") + shell::VERSION_TEXT + ")");
  // Exactly one subcommand must be given, which is why the last return below can run check without
  // testing for it.
  app.require_subcommand(1);

  // The options keep references to these variables and parse writes through them, so they must
  // outlive the parse call.
  std::vector<std::string> sources;
  std::string compile_output;
  auto* compile_cmd = app.add_subcommand("compile", "level source files -> level file");
  compile_cmd->add_option("SOURCE", sources, "level source files, read in this order")->required();
  compile_cmd->add_option("-o,--output", compile_output, "the level file to write")->required();

  std::string level_input;
  std::string decompile_output;
  auto* decompile_cmd = app.add_subcommand("decompile", "level file -> level source");
  decompile_cmd->add_option("LEVEL", level_input, "a level file, read as the game reads it")
      ->required();
  decompile_cmd->add_option("-o,--output", decompile_output, "the source to write (- = stdout)");

  std::vector<std::string> check_inputs;
  bool as_level = false;
  bool as_source = false;
  auto* check_cmd = app.add_subcommand(
      "check", "report cells the game cannot show or use (exit code 1 when there are any)");
  check_cmd->add_option("FILE", check_inputs, "a level file (*.px) or level source files")
      ->required();
  check_cmd->add_flag("--level", as_level, "read FILE as a level file whatever its name");
  check_cmd->add_flag("--source", as_source, "read FILE... as level source");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help and --version; exit prints the fitting text and returns 0 for
    // those, and an error code for real mistakes.
    return app.exit(e);
  }
  try {
    if (*compile_cmd) return compile(sources, compile_output);
    if (*decompile_cmd) return decompile(level_input, decompile_output);
    return check(check_inputs, as_level, as_source);
  } catch (const std::exception& e) {
    // Exceptions from the three runs end here as a message and exit code 1.
    std::cerr << "torvane-level: " << e.what() << "\n";
    return EXIT_FINDINGS;
  }
}
