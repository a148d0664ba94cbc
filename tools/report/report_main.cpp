// quorvel-report --player NAME [--db PATH] [--pdf FILE] [--csv FILE]
// quorvel-report --worksheets --kind LABEL --pdf FILE [...]
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "tools/report/report.h"
#include "tools/report/worksheets.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto has = [&](const char* a) { return std::find(args.begin(), args.end(), a) != args.end(); };
    bool help = has("--help") || has("-h");
    if (has("--worksheets") && !help) return qv::report::runWorksheets(args);
    int status = qv::report::run(args);
    if (help && status == 0) std::cout << qv::report::worksheetsUsage();
    return status;
}
