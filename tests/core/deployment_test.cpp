#include "core/deployment.h"

#include <gtest/gtest.h>

TEST(DeploymentTest, OverridesAreHttpsOrLoopbackHttpAndARefusedOneNeverFallsBack) {
    // An override and the URL it gives; nullptr: refused.
    const std::pair<const char*, const char*> cases[] = {
        {"", "https://default.example/api/usage"},
        {"https://staging.example/prefix", "https://staging.example/prefix/api/usage"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/usage"},
        {"http://LocalHost:9", "http://localhost:9/api/usage"},
        {"http://staging.example", nullptr},
        {"http://user:hunter2@staging.example", nullptr},
        {"http://127.0.0.1.staging.example", nullptr},
        {"not a url", nullptr},
    };
    for (const auto& [value, joined] : cases) {
        qputenv("QUOTAMIND_TEST_ORIGIN", value);
        const QUrl url = deployment::join(
            deployment::origin("QUOTAMIND_TEST_ORIGIN", QStringLiteral("https://default.example")),
            QStringLiteral("api/usage"));
        const std::optional<QString> refusal = deployment::refusal(url);
        if (joined != nullptr) {
            EXPECT_EQ(url, QUrl(QString::fromLatin1(joined))) << value;
            EXPECT_FALSE(refusal.has_value()) << value;
        } else {
            ASSERT_TRUE(refusal.has_value()) << value;
            EXPECT_TRUE(refusal->startsWith(QStringLiteral("QUOTAMIND_TEST_ORIGIN "))) << value;
            EXPECT_FALSE(refusal->contains(QStringLiteral("hunter2")));
        }
    }
    qunsetenv("QUOTAMIND_TEST_ORIGIN");
}
