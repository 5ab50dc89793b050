/*
 * Checks that the built-in account goes to aip.baidubce.com alone, while the other hosts in the
 * table get the caller's own.
 */
#include <gtest/gtest.h>

#include "service_credentials.h"

TEST(ServiceCredentials, BuiltInAccountGoesOnlyToTheBuiltInHost) {
    const ServiceCredentials builtIn{"app", "built-in key", "built-in secret"};
    // Differs from builtIn in both key and secret, so handing out a mix of the two accounts fails
    // an expectation.
    const ServiceCredentials own{"", "own key", "own secret"};
    struct Case {
        const char* host;
        bool builtInHost;
    } cases[] = {
        {"aip.baidubce.com", true},
        {"AIP.BaiduBCE.com", true},
        {"aip.baidubce.com:443", true},
        {"aip.baidubce.com:8443", false},
        {"aip.baidubce.com.", false},
        {"aip.baidubce.com.example", false},
        {"evil-aip.baidubce.com", false},
        {"aip.baidubce.co", false},
        {"127.0.0.1:8443", false},
        {"any.example", false},
        {"", false},
    };
    // Letter case and an explicit :443 make no difference; another port, a trailing dot or extra
    // text on either side makes it a different host.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(IsBuiltInServiceHost(c.host), c.builtInHost);
        ServiceCredentials chosen = CredentialsForHost(c.host, builtIn, own);
        EXPECT_EQ(chosen.secretKey, c.builtInHost ? "built-in secret" : "own secret");
        EXPECT_EQ(chosen.apiKey, c.builtInHost ? "built-in key" : "own key");
    }
    // Another host without an account of its own gets none at all.
    EXPECT_FALSE(CredentialsForHost("any.example", builtIn, {}).Complete());
    EXPECT_TRUE(CredentialsForHost("aip.baidubce.com", builtIn, {}).Complete());
}
