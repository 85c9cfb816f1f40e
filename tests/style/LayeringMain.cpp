// layering_check ROOT: every folder README's "May include:" and "Included by:" against the
// includes of the tree below ROOT (tests/style/Layering.h); exit status 1 with one line per
// untrue word, 0 when every README is true.
#include <cstdio>

#include "tests/style/Layering.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layering_check ROOT\n");
        return 2;
    }
    const std::vector<std::string> faults = LayeringFaults(argv[1]);
    for (const std::string& strFault : faults)
        std::printf("layering: %s\n", strFault.c_str());
    if (faults.empty())
        std::printf("layering: every folder README says what its folder includes and who "
                    "includes it\n");
    return faults.empty() ? 0 : 1;
}
