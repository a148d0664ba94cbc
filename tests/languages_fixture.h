// The language tests' game: started with the system's languages the test gives, restarted on the
// same save, and its settings' list of languages opened and chosen from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/language.h"
#include "platform/i18n.h"
#include "tests/test_support.h"

namespace qv::test {

struct Languages : ::testing::Test {
    std::unique_ptr<Harness> h = std::make_unique<Harness>();
    std::vector<std::unique_ptr<Harness>> previous;
    std::vector<std::string> system;  // what the system asks for at the next start
    void SetUp() override { start(); }
    void TearDown() override { useCatalogue(nullptr); }  // the next test starts in English
    void start() {
        h->g.systemLanguages = [this] { return system; };
        h->startQuietly();
    }
    void restart() {
        std::string docs = h->g.files.documentsDir;
        auto next = std::make_unique<Harness>();
        next->g.files.documentsDir = docs;
        previous.push_back(std::move(h));  // its temporary directory holds the file
        h = std::move(next);
        start();
    }
    // From the menu to the settings, the list of languages open.
    void openList() {
        h->rt.scenes().gotoScene("options");
        h->tap(320, 32);
    }
    // The list's rows: "system" first, then the languages in the order they ship.
    void choose(const std::string& code) {
        const auto& all = shippedLanguages();
        size_t row = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (code == all[i].code) row = i + 1;
        h->tap(240, 82 + 32 * static_cast<float>(row));
    }
};

}  // namespace qv::test
