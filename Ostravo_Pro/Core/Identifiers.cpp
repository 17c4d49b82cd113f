/*
 * Builds the identifiers for traffic totals, connection count and rate graphs, and the two traffic
 * colours. Three local helpers hold the shared construction: they look up the display name in the
 * main bundle, attach a symbol image, and differ in the category they set or in wrapping another
 * identifier's key. Apart from the connection count, results are kept in function-local statics,
 * so the name is fixed at the first call and the main bundle must be installed before that.
 */
#include "Ostravo_Pro/Core/Identifiers.h"

#include "Baselith/Foundation/Images.h"
#include "Sondex/Network/NetworkController.h"
#include "platform/core/Resources.h"

namespace Ostravo {
namespace {

Identifiers::Counter counter(const char* key, const char* nameKey, const char* symbol) {
  return Baselith::NumberIdentifier::make(
      key, platform::mainBundle().localizedString(nameKey),
      {.category = Baselith::IdentifierCategory::size, .isSigned = true, .icon = Baselith::Images::symbol(symbol)});
}

Identifiers::Alias alias(const char* key, const char* nameKey, const char* wrapped) {
  return std::make_shared<Baselith::WrappedIdentifier>(key, platform::mainBundle().localizedString(nameKey), wrapped,
                                                       Baselith::Images::symbol("chart.bar.xaxis"));
}

// Differs from counter() only in the raw category, which keeps a number of connections from being
// treated as a byte size.
Identifiers::Counter count(const char* key, const char* nameKey, const char* symbol) {
  return Baselith::NumberIdentifier::make(
      key, platform::mainBundle().localizedString(nameKey),
      {.category = Baselith::IdentifierCategory::raw, .isSigned = true, .icon = Baselith::Images::symbol(symbol)});
}

// Takes channels from 0 to 255. The divisor is a double because integer division would turn 190 /
// 255 into 0 instead of about 0.745.
platform::Color rgb(int red, int green, int blue) {
  return platform::Color::rgba(red / 255.0, green / 255.0, blue / 255.0);
}

}  // namespace

// Has no static, unlike the accessors below: two calls give two separate objects, so a caller must
// hold on to the pointer to keep using the same one.
Identifiers::Counter Identifiers::CONNECTIONS() {
  return count(Sondex::Network::connections, "CONNECTIONS", "network");
}
const Identifiers::Counter& Identifiers::N_TD_DL() {
  static const Counter identifier = counter(todayDownloadKey, "DOWNLOAD_TRAFFIC", "cloud.fill");
  return identifier;
}
const Identifiers::Counter& Identifiers::N_TD_UL() {
  static const Counter identifier = counter(todayUploadKey, "UPLOAD_TRAFFIC", "cloud.fill");
  return identifier;
}
const Identifiers::Counter& Identifiers::N_TM_DL() {
  static const Counter identifier = counter(monthDownloadKey, "MONTHLY_DOWNLOAD_TRAFFIC", "calendar");
  return identifier;
}
const Identifiers::Counter& Identifiers::N_TM_UL() {
  static const Counter identifier = counter(monthUploadKey, "MONTHLY_UPLOAD_TRAFFIC", "calendar");
  return identifier;
}
const Identifiers::Counter& Identifiers::N_TT_DL() {
  static const Counter identifier = counter(totalDownloadKey, "TOTAL_DOWNLOAD_TRAFFIC", "network");
  return identifier;
}
const Identifiers::Counter& Identifiers::N_TT_UL() {
  static const Counter identifier = counter(totalUploadKey, "TOTAL_UPLOAD_TRAFFIC", "network");
  return identifier;
}
const Identifiers::Alias& Identifiers::N_G_UL() {
  static const Alias identifier = alias(uploadGraphKey, "UPLOAD_GRAPH", Sondex::Network::uploadSpeed);
  return identifier;
}
const Identifiers::Alias& Identifiers::N_G_DL() {
  static const Alias identifier = alias(downloadGraphKey, "DOWNLOAD_GRAPH", Sondex::Network::downloadSpeed);
  return identifier;
}

const platform::Color& Colors::download() {
  static const platform::Color color = rgb(30, 190, 155);
  return color;
}
const platform::Color& Colors::upload() {
  static const platform::Color color = rgb(230, 75, 60);
  return color;
}

}  // namespace Ostravo
