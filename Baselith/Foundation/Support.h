#pragma once
// The maker's contact and FAQ pages, opened in the default browser.

#include <string_view>

namespace Baselith {

struct Support {
  // The maker's web site; the pages below live on it. A neutral placeholder
  // on a reserved domain until the real addresses are chosen.
  static constexpr std::string_view site = "https://ostravo.example";
  static constexpr std::string_view contactPage = "https://ostravo.example/contact";
  static constexpr std::string_view faqPage = "https://ostravo.example/faq";

  static void openContactPage();
  static void openFAQPage();
  // Opens the address with the default handler; a text that is not an http,
  // https or mailto URL opens nothing. The outcome is not reported.
  static void open(std::string_view address);
};

}  // namespace Baselith
