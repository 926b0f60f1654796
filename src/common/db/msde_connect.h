// The in-store part of the start-up: group code, store flags, the in-store
// server address and connection, tax settings.
#pragma once

#include "platform/text/variant.h"

namespace varnel {

// Reads the management record and store variables on CnMdb (which must be
// open), sets GroupCode, Hensu90027Flg, CtiFlg, SvDb, opens CnMsde when SvDb
// names a server, reads the tax settings and Kanri2Flg. 0, or -1 after a
// logged failure. Failed connections (E_FAIL) are retried, ten times per call.
// Each attempt to open CnMsde is reported to the start-up progress hook.
platform::Variant MsdeConnect();

}  // namespace varnel
