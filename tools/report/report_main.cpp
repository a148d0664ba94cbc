// quorvel-report --player NAME [--db PATH] [--pdf FILE] [--csv FILE]
#include <string>
#include <vector>

#include "tools/report/report.h"

int main(int argc, char** argv) {
    return qv::report::run(std::vector<std::string>(argv + 1, argv + argc));
}
