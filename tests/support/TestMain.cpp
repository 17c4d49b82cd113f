// Entry point of every test program.
//
// With the environment variable CI set (to anything but "", "0" or "false"),
// a skipped test fails: the CI machine runs as root with every package the
// lists name, so a test that skips there (no Xvfb, no network namespace, no
// ICMP socket) is a hole in the run, not a pass. The skip's reason is the
// failure's message.
#include <gmock/gmock.h>

#include <cstdlib>
#include <string_view>

namespace {

bool underCi() {
  const char* value = std::getenv("CI");
  if (!value) return false;
  std::string_view text(value);
  return !text.empty() && text != "0" && text != "false";
}

class SkipsFailUnderCi : public testing::EmptyTestEventListener {
 public:
  // Called before the result printer hears of the end (listeners hear of
  // ends in reverse order), so the test is reported as failed.
  void OnTestEnd(const testing::TestInfo& info) override {
    const testing::TestResult& result = *info.result();
    if (!result.Skipped()) return;
    std::string reason;
    for (int i = 0; i < result.total_part_count(); ++i) {
      const testing::TestPartResult& part = result.GetTestPartResult(i);
      if (part.skipped()) reason = part.message();
    }
    ADD_FAILURE() << "skipped under CI, where every test must run: " << reason;
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  if (underCi()) testing::UnitTest::GetInstance()->listeners().Append(new SkipsFailUnderCi);
  return RUN_ALL_TESTS();
}
