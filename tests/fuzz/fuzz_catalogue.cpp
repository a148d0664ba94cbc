// Any bytes as a compiled catalogue, and as a plural rule: no crash, no read past the bytes,
// and a form always below the rule's count.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/i18n.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto c = qv::Catalogue::fromMo(bytes)) {
        (void)c->find(nullptr, "Back");
        (void)c->find("puzzle kind", "DOT 3x3");
        for (std::uint64_t n : {0, 1, 2, 3, 11, 100, 101})
            if (c->plural().index(n) >= c->plural().forms()) std::abort();
        (void)c->findPlural(nullptr, "{n} play", 5);
    }
    if (auto rule = qv::PluralRule::fromHeader(bytes)) {
        for (std::uint64_t n : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2},
                                std::uint64_t{7}, std::uint64_t{1000000}, UINT64_MAX})
            if (rule->index(n) < 0 || rule->index(n) >= rule->forms()) std::abort();
    }
    return 0;
}
