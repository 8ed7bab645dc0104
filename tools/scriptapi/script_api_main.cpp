// lumaris-script-api: writes the lists of docs/script-api.md from what the
// engine registers with its scripts, so that the reference cannot drift.
//
//   lumaris-script-api --write docs/script-api.md   rewrites the generated parts
//   lumaris-script-api --check docs/script-api.md   exit 1 when they are out of date
//   lumaris-script-api --raw                        every item in luabind's own form
//
// --write and --check also check the descriptions kept beside the registrations
// (script/ScriptDocs.h): every registered class, constructor, method,
// property, operator, global function and value has one, and each one
// describes something registered; otherwise they list what is wrong and exit
// with 1 (--write still writes). With --allow-undescribed, items without a
// description are allowed (shown without names and meaning).
//
// The generated parts of the file lie between the lines
//   <!-- BEGIN GENERATED name -->   and   <!-- END GENERATED name -->
// for the names "classes", "functions", "values" and "runner"; everything else in
// the file is written by hand and kept as it is.
//
// The program registers what the game's start-up registers (the engine's
// bindings, every layer's) and reads it back (tools/scriptapi/ScriptApiReader.h),
// then adds the runner's own functions and lists them apart.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "script/ScriptDocs.h"
#include "script/ScriptHost.h"
#include "src/Base/ScriptBindings.h"
#include "tools/runner/RunnerScript.h"
#include "tools/scriptapi/ScriptApiDoc.h"
#include "tools/scriptapi/ScriptApiReader.h"

namespace {

int Usage() {
  std::cerr << "usage: lumaris-script-api [--allow-undescribed] --write FILE | --check FILE | --raw\n";
  return 2;
}

// Files named from the repository's root (the folder above docs/), as the
// descriptions' files are shown.
std::string RelativeTo(std::string text, const std::string& root) {
  if (root.empty()) return text;
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) text.erase(at, root.size());
  return text;
}

std::string RepositoryRoot(const std::string& docPath) {
  char* real = realpath(docPath.c_str(), nullptr);
  std::string path = real ? real : docPath;
  std::free(real);
  for (int up = 0; up < 2; ++up) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    path.erase(slash);
  }
  return path + "/";
}

bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteText(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The first line where two texts differ (1-based), with both lines.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream ia(a), ib(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ha = static_cast<bool>(std::getline(ia, la));
    const bool hb = static_cast<bool>(std::getline(ib, lb));
    if (!ha && !hb) return "";
    if (!ha) la = "(end of file)";
    if (!hb) lb = "(end of file)";
    if (!ha || !hb || la != lb)
      return "line " + std::to_string(line) + ":\n  in the file:  " + la + "\n  registered:   " + lb;
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool requireEvery = true;
  if (argc >= 2 && std::string(argv[1]) == "--allow-undescribed") {
    requireEvery = false;
    --argc;
    ++argv;
  }
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  if ((mode == "--write" || mode == "--check") != (argc == 3) || (mode == "--raw" && argc != 2)) return Usage();
  if (mode != "--write" && mode != "--check" && mode != "--raw") return Usage();

  CScriptHost::AddBindings(&RegisterEngineScriptBindings);
  const scriptapi::SInterface engine = scriptapi::ReadInterface(CScriptHost::Instance().GetState());
  CScriptHost::AddBindings(&RegisterRunnerBindings);
  const scriptapi::SInterface all = scriptapi::ReadInterface(CScriptHost::Instance().GetState());
  const scriptapi::SInterface runner = scriptapi::Difference(all, engine);

  if (mode == "--raw") {
    std::cout << scriptapi::RawListing(engine);
    return 0;
  }

  const std::string path = argv[2];
  std::string text;
  if (!ReadText(path, text)) {
    std::cerr << "lumaris-script-api: cannot read " << path << "\n";
    return 2;
  }
  std::vector<std::string> problems;
  const std::vector<script::SDocEntry> docs = script::DescribedEntries(&problems);
  for (const std::string& p : scriptapi::CheckDescriptions(all, docs, requireEvery)) problems.push_back(p);
  const std::string root = RepositoryRoot(path);
  for (const std::string& p : problems) std::cerr << RelativeTo(p, root) << "\n";
  if (!problems.empty())
    std::cerr << problems.size() << " problem" << (problems.size() == 1 ? "" : "s")
              << " with the descriptions of the script bindings (script/ScriptDocs.h)\n";

  std::string error;
  const std::string updated = scriptapi::FillGeneratedParts(text, engine, runner, docs, error);
  if (!error.empty()) {
    std::cerr << "lumaris-script-api: " << path << ": " << error << "\n";
    return 2;
  }
  if (mode == "--check") {
    if (updated == text) return problems.empty() ? 0 : 1;
    std::cerr << path << " is out of date with the engine's script bindings; first difference at "
              << FirstDifference(text, updated) << "\nRegenerate it: lumaris-script-api --write " << path << "\n";
    return 1;
  }
  if (updated != text && !WriteText(path, updated)) {
    std::cerr << "lumaris-script-api: cannot write " << path << "\n";
    return 2;
  }
  return problems.empty() ? 0 : 1;
}
