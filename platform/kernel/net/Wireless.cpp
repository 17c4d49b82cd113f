/*
 * Asks the kernel's nl80211 family about a wireless interface: its network name, signal, noise,
 * rate and security. Nl80211Client connects and resolves the family number once, and details()
 * then runs up to four requests over that connection, handing the answers to the parse functions.
 * The first request decides whether the interface is known and connected; the later ones only fill
 * in fields, and their failure leaves the defaults. The security is worked out from the
 * information elements in the scan entry of the joined network.
 */
#include "platform/kernel/net/Wireless.h"

#include <linux/genetlink.h>
#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>

#include <functional>
#include <string_view>

#include "platform/core/Utf8.h"
#include "platform/kernel/net/Netlink.h"

namespace platform::kernel {

namespace {

constexpr std::uint16_t kCapabilityPrivacy = 0x0010;
constexpr std::uint8_t kElementRsn = 48;
constexpr std::uint8_t kElementVendor = 221;

// Key management suites of the RSN element (OUI 00-0F-AC) and of the WPA
// vendor element (OUI 00-50-F2).
struct KeyManagement {
  bool enterprise = false;  // 802.1X
  bool psk = false;
  bool sae = false;
  bool suiteB = false;
  bool owe = false;
  bool any = false;
};

// Walks the cipher lists of an RSN or WPA element body (after the version)
// and collects its key management suites. False when the body is cut short.
bool readKeyManagement(std::span<const std::uint8_t> body, const std::uint8_t (&oui)[3], KeyManagement& out) {
  // Reads a two-byte count, low byte first: the bytes 02 00 give 2. Absent when fewer than two
  // bytes are left.
  auto count = [&](size_t offset) -> std::optional<size_t> {
    if (offset + 2 > body.size()) return std::nullopt;
    return size_t{body[offset]} | (size_t{body[offset + 1]} << 8);
  };
  // Lists left out at the element's end take their defaults; for key
  // management that is 802.1X.
  auto byDefault = [&] {
    out.enterprise = out.any = true;
    return true;
  };
  size_t offset = 4;  // group cipher suite
  auto pairwise = count(offset);
  if (!pairwise) return byDefault();
  // A suite takes 4 bytes, three of OUI and one of type. With one pairwise cipher the key
  // management count is therefore at 4 + 2 + 4 = 10.
  offset += 2 + *pairwise * 4;
  // An offset equal to the size is allowed: the element then ends after the pairwise list and the
  // default applies.
  if (offset > body.size()) return false;
  auto suites = count(offset);
  if (!suites) return byDefault();
  offset += 2;
  // Checks the whole list at once, so the loop below can read each suite without a check of its
  // own.
  if (offset + *suites * 4 > body.size()) return false;
  for (size_t i = 0; i < *suites; ++i) {
    const std::uint8_t* suite = body.data() + offset + i * 4;
    // Suites of another OUI are passed over, as their type numbers have a different meaning. An
    // element that lists only such suites, or only types not handled below, ends as Unknown.
    if (suite[0] != oui[0] || suite[1] != oui[1] || suite[2] != oui[2]) continue;
    out.any = true;
    switch (suite[3]) {
      case 1:
      case 3:
      case 5:
        out.enterprise = true;
        break;
      case 2:
      case 4:
      case 6:
        out.psk = true;
        break;
      case 8:
      case 9:
      case 24:
      case 25:
        out.sae = true;
        break;
      case 11:
      case 12:
      case 13:
        out.suiteB = true;
        break;
      case 18:
        out.owe = true;
        break;
      default:
        break;
    }
  }
  return true;
}

Attributes genericAttributes(const nlmsghdr& message) {
  return Attributes::ofMessage(message, GENL_HDRLEN, NL80211_ATTR_MAX);
}

}  // namespace

WifiSecurity securityFromBeacon(std::uint16_t capability, std::span<const std::uint8_t> elements) {
  static constexpr std::uint8_t kRsnOui[3] = {0x00, 0x0F, 0xAC};
  static constexpr std::uint8_t kWpaOui[3] = {0x00, 0x50, 0xF2};
  KeyManagement rsn, wpa;
  bool hasRsn = false, hasWpa = false, malformed = false;
  size_t offset = 0;
  while (offset + 2 <= elements.size()) {
    std::uint8_t id = elements[offset];
    size_t length = elements[offset + 1];
    // An element that claims more bytes than are left ends the walk, but what was found before it
    // still counts. An element that fits and is cut short inside is treated more strictly and sets
    // malformed.
    if (offset + 2 + length > elements.size()) break;
    auto body = elements.subspan(offset + 2, length);
    if (id == kElementRsn && length >= 2) {
      hasRsn = true;
      // The two bytes skipped are the version. The call stands on the right of the assignment, so
      // it runs even when malformed is already set.
      malformed |= !readKeyManagement(body.subspan(2), kRsnOui, rsn);
    } else if (id == kElementVendor && length >= 6 && body[0] == 0x00 && body[1] == 0x50 && body[2] == 0xF2 &&
               body[3] == 1) {
      hasWpa = true;
      // Skips the OUI (3 bytes), the vendor type (1) and the version (2).
      malformed |= !readKeyManagement(body.subspan(6), kWpaOui, wpa);
    }
    // The step covers id, length and body, so an element with a 20-byte body moves the offset by
    // 22.
    offset += 2 + length;
  }
  if (malformed) return WifiSecurity::Unknown;
  // An RSN element takes precedence over a WPA one, which then only decides between the mixed and
  // the plain kinds. Several flags may be set at once, so the order of the tests matters: psk with
  // sae gives WPA3Transition, and enterprise with psk gives an enterprise kind.
  if (hasRsn) {
    if (rsn.suiteB) return WifiSecurity::WPA3Enterprise;
    if (rsn.enterprise)
      return hasWpa && wpa.enterprise ? WifiSecurity::WPAEnterpriseMixed : WifiSecurity::WPA2Enterprise;
    if (rsn.sae) return rsn.psk ? WifiSecurity::WPA3Transition : WifiSecurity::WPA3Personal;
    if (rsn.psk) return hasWpa && wpa.psk ? WifiSecurity::WPAPersonalMixed : WifiSecurity::WPA2Personal;
    if (rsn.owe) return WifiSecurity::OWE;
    return WifiSecurity::Unknown;
  }
  if (hasWpa) {
    if (wpa.enterprise) return WifiSecurity::WPAEnterprise;
    if (wpa.psk) return WifiSecurity::WPAPersonal;
    return WifiSecurity::Unknown;
  }
  // With neither element only the privacy bit is left to tell: 0x0411 has it and gives WEP, 0x0401
  // does not and gives None.
  return (capability & kCapabilityPrivacy) ? WifiSecurity::WEP : WifiSecurity::None;
}

// connected is reported apart from the name, because a name over 32 bytes or not valid UTF-8 gives
// absent although the interface has one.
std::optional<std::string> parseInterfaceSsid(const nlmsghdr& message, bool* connected) {
  auto attributes = genericAttributes(message);
  if (connected) *connected = attributes.has(NL80211_ATTR_SSID);
  auto bytes = attributes.bytes(NL80211_ATTR_SSID);
  if (!attributes.has(NL80211_ATTR_SSID) || bytes.size() > 32) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!isValidUtf8(text)) return std::nullopt;
  return text;
}

StationFacts parseStation(const nlmsghdr& message) {
  StationFacts facts;
  auto station = Attributes::nested(genericAttributes(message)[NL80211_ATTR_STA_INFO], NL80211_STA_INFO_MAX);
  // The signal is a signed byte in dBm, so 0xC9 is -55 and not 201.
  if (auto signal = station.value<std::int8_t>(NL80211_STA_INFO_SIGNAL)) facts.signal = *signal;
  auto rate = Attributes::nested(station[NL80211_STA_INFO_TX_BITRATE], NL80211_RATE_INFO_MAX);
  // Both in units of 100 kbit/s; the 32-bit one also holds the fast rates.
  if (auto wide = rate.value<std::uint32_t>(NL80211_RATE_INFO_BITRATE32)) {
    // Dividing by 10.0 keeps the fraction: 8667 becomes 866.7 Mbit/s.
    facts.transmitRate = *wide / 10.0;
  } else if (auto narrow = rate.value<std::uint16_t>(NL80211_RATE_INFO_BITRATE)) {
    facts.transmitRate = *narrow / 10.0;
  }
  return facts;
}

std::optional<int> parseSurveyNoise(const nlmsghdr& message) {
  auto survey = Attributes::nested(genericAttributes(message)[NL80211_ATTR_SURVEY_INFO], NL80211_SURVEY_INFO_MAX);
  // A survey has an entry for each channel, and only the noise on the channel in use concerns the
  // connection.
  if (!survey.has(NL80211_SURVEY_INFO_IN_USE)) return std::nullopt;
  auto noise = survey.value<std::int8_t>(NL80211_SURVEY_INFO_NOISE);
  if (!noise) return std::nullopt;
  return *noise;
}

std::optional<WifiSecurity> parseAssociatedSecurity(const nlmsghdr& message) {
  auto bss = Attributes::nested(genericAttributes(message)[NL80211_ATTR_BSS], NL80211_BSS_MAX);
  auto status = bss.value<std::uint32_t>(NL80211_BSS_STATUS);
  // A scan dump lists neighbouring networks too; the status marks the one this interface has
  // joined.
  if (!status || (*status != NL80211_BSS_STATUS_ASSOCIATED && *status != NL80211_BSS_STATUS_IBSS_JOINED)) {
    return std::nullopt;
  }
  auto capability = bss.value<std::uint16_t>(NL80211_BSS_CAPABILITY).value_or(0);
  return securityFromBeacon(capability, bss.bytes(NL80211_BSS_INFORMATION_ELEMENTS));
}

// Owns the libnl socket and frees it in its destructor, which also covers a constructor that gives
// up halfway.
struct Nl80211Client::Connection {
  nl_sock* socket = nullptr;
  int family = -1;

  ~Connection() {
    if (socket) nl_socket_free(socket);
  }

  // Sends one command about the interface and calls onMessage for every
  // answer from the kernel; true when the kernel completed it without error.
  bool request(std::uint8_t command, bool dump, int index, const std::function<void(const nlmsghdr&)>& onMessage) {
    nl_msg* message = nlmsg_alloc();
    if (message == nullptr) return false;
    if (genlmsg_put(message, NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, dump ? NLM_F_DUMP : 0, command, 0) == nullptr ||
        nla_put_u32(message, NL80211_ATTR_IFINDEX, static_cast<std::uint32_t>(index)) < 0) {
      nlmsg_free(message);
      return false;
    }
    // Shared with the C call-backs through their void pointer. It may live on the stack because
    // they run only inside nl_recvmsgs in the loop below. The status ends at 0 on success and
    // below 0 on an error.
    struct State {
      const std::function<void(const nlmsghdr&)>* onMessage;
      int status = 1;  // > 0 while the answer is still coming
    } state{&onMessage};
    nl_cb* callbacks = nl_cb_alloc(NL_CB_DEFAULT);
    if (callbacks == nullptr) {
      nlmsg_free(message);
      return false;
    }
    nl_cb_set(
        callbacks, NL_CB_VALID, NL_CB_CUSTOM,
        [](nl_msg* answer, void* argument) {
          const sockaddr_nl* sender = nlmsg_get_src(answer);
          // Port 0 is the kernel; an answer from any other port is dropped without ending the
          // wait.
          if (sender == nullptr || sender->nl_pid == 0) (*static_cast<State*>(argument)->onMessage)(*nlmsg_hdr(answer));
          return static_cast<int>(NL_OK);
        },
        &state);
    // A dump ends with a finish message and a single command with an acknowledgement, which libnl
    // requests by default, so both are given this handler.
    auto finish = [](nl_msg*, void* argument) {
      static_cast<State*>(argument)->status = 0;
      return static_cast<int>(NL_STOP);
    };
    nl_cb_set(callbacks, NL_CB_FINISH, NL_CB_CUSTOM, finish, &state);
    nl_cb_set(callbacks, NL_CB_ACK, NL_CB_CUSTOM, finish, &state);
    nl_cb_err(
        callbacks, NL_CB_CUSTOM,
        [](sockaddr_nl*, nlmsgerr* error, void* argument) {
          // A code that is not negative is turned into -1; otherwise the loop would go on waiting
          // or take the error for success.
          static_cast<State*>(argument)->status = error->error < 0 ? error->error : -1;
          return static_cast<int>(NL_STOP);
        },
        &state);
    int sent = nl_send_auto(socket, message);
    nlmsg_free(message);
    if (sent < 0) state.status = sent;
    // One receive may bring only part of the answer, so this repeats until a call-back or a failed
    // receive changes the status.
    while (state.status > 0) {
      int received = nl_recvmsgs(socket, callbacks);
      if (received < 0) state.status = received;
    }
    nl_cb_put(callbacks);
    return state.status == 0;
  }
};

Nl80211Client::Nl80211Client() {
  auto connection = std::make_unique<Connection>();
  connection->socket = nl_socket_alloc();
  if (connection->socket == nullptr || genl_connect(connection->socket) != 0) return;
  connection->family = genl_ctrl_resolve(connection->socket, NL80211_GENL_NAME);
  if (connection->family < 0) return;
  // Set only after every step has worked, so a client without nl80211 has no connection and
  // isAvailable() is false.
  connection_ = std::move(connection);
}

Nl80211Client::~Nl80211Client() = default;

bool Nl80211Client::isAvailable() const { return connection_ != nullptr; }

std::optional<WirelessDetails> Nl80211Client::details(int index, const std::string& name) {
  if (!connection_) return std::nullopt;
  WirelessDetails details;
  details.name = name;
  details.index = index;
  bool known = false, connected = false;
  bool ok = connection_->request(NL80211_CMD_GET_INTERFACE, false, index, [&](const nlmsghdr& message) {
    known = true;
    details.ssid = parseInterfaceSsid(message, &connected);
  });
  // A request can succeed without an answer having been handled, so known is checked as well.
  if (!ok || !known) return std::nullopt;
  // Without a connection there is no station, noise or security to ask for, and the other three
  // requests are saved.
  if (!connected) return details;

  connection_->request(NL80211_CMD_GET_STATION, true, index, [&](const nlmsghdr& message) {
    auto facts = parseStation(message);
    // The dump may list several stations. 0 stands for not yet set, so the first station that has
    // a value provides it, separately for signal and rate.
    if (facts.signal && details.rssi == 0) details.rssi = *facts.signal;
    if (facts.transmitRate && details.transmitRate == 0) details.transmitRate = *facts.transmitRate;
  });
  connection_->request(NL80211_CMD_GET_SURVEY, true, index, [&](const nlmsghdr& message) {
    if (auto noise = parseSurveyNoise(message)) details.noise = *noise;
  });
  // Reads the results the kernel already holds and does not start a new scan. Entries without a
  // joined status leave security as it was.
  connection_->request(NL80211_CMD_GET_SCAN, true, index, [&](const nlmsghdr& message) {
    if (auto security = parseAssociatedSecurity(message)) details.security = *security;
  });
  return details;
}

}  // namespace platform::kernel
