/*
 * Hands a fixed page address, or the caller's own, to the workspace's URL opener.
 */
#include "Baselith/Foundation/Support.h"

#include "platform/qt/Workspace.h"

namespace Baselith {

void Support::openContactPage() { open(contactPage); }

void Support::openFAQPage() { open(faqPage); }

void Support::open(std::string_view address) { platform::Workspace::openUrl(address); }

}  // namespace Baselith
