// quorvel-report --player NAME [--db PATH] [--pdf FILE] [--csv FILE]
// quorvel-report --worksheets --kind LABEL --pdf FILE [...]
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/language.h"
#include "platform/files.h"
#include "tools/report/report.h"
#include "tools/report/worksheets.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The PDF in the reader's language, from the catalogues the game ships beside its puzzles
    // (the CSV stays as it is, for programs).
    if (std::string puzzles = qv::report::findPuzzleDir(); !puzzles.empty())
        qv::useLanguage(qv::Files{puzzles.substr(0, puzzles.rfind('/')), ""},
                        qv::pickLanguage(qv::environmentLanguages(std::getenv)));
    auto has = [&](const char* a) { return std::find(args.begin(), args.end(), a) != args.end(); };
    bool help = has("--help") || has("-h");
    if (has("--worksheets") && !help) return qv::report::runWorksheets(args);
    int status = qv::report::run(args);
    if (help && status == 0) std::cout << qv::report::worksheetsUsage();
    return status;
}
