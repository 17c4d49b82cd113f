#pragma once
// The application's own identifiers: the current interface's traffic today,
// this month and in total (byte counts, shown as sizes), and two aliases of
// the current rates for graph widgets. Each is made once, on first use (safe
// from any thread), with its name from the main bundle's strings and its
// symbol image. The controller registers them in the container's store.

#include <memory>

#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/DataProvider/WrappedIdentifier.h"
#include "platform/core/Color.h"

namespace Ostravo {

struct Identifiers {
  using Counter = std::shared_ptr<Baselith::NumberIdentifier>;
  using Alias = std::shared_ptr<Baselith::WrappedIdentifier>;

  static constexpr const char* todayDownloadKey = "N_TD_DL";
  static constexpr const char* todayUploadKey = "N_TD_UL";
  static constexpr const char* monthDownloadKey = "N_TM_DL";
  static constexpr const char* monthUploadKey = "N_TM_UL";
  static constexpr const char* totalDownloadKey = "N_TT_DL";
  static constexpr const char* totalUploadKey = "N_TT_UL";
  static constexpr const char* uploadGraphKey = "N_G_UL";
  static constexpr const char* downloadGraphKey = "N_G_DL";

  static const Counter& N_TD_DL();  // bytes downloaded today
  static const Counter& N_TD_UL();  // bytes uploaded today
  static const Counter& N_TM_DL();  // bytes downloaded this month
  static const Counter& N_TM_UL();  // bytes uploaded this month
  static const Counter& N_TT_DL();  // bytes downloaded since the history began
  static const Counter& N_TT_UL();  // bytes uploaded since the history began
  static const Alias& N_G_UL();     // stands for "N_S_UL", the upload rate
  static const Alias& N_G_DL();     // stands for "N_S_DL", the download rate
  // A new identifier of the number of open connections (TCP and UDP), a
  // plain number with its own history and maximum; each controller makes
  // its own and publishes it while someone asks for it.
  static Counter CONNECTIONS();
};

// The two traffic colours, wherever download and upload are drawn side by side.
struct Colors {
  static const platform::Color& download();  // RGB 30, 190, 155
  static const platform::Color& upload();    // RGB 230, 75, 60
};

}  // namespace Ostravo
