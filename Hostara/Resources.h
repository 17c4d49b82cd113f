#pragma once
// The desktop-integration library's compiled-in resources: the localized
// texts of its dialogs and its last-resort icon.

#include "platform/core/Resources.h"

OSTRAVO_MODULE_BUNDLE(Hostara);
