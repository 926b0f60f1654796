// The float release: today's rows of the float tables are deleted so that the
// day's float can be registered again.
#pragma once

#include "platform/runtime/variant.h"

namespace varnel {

// Deletes today's rows of 元金管理テーブル and 自動釣銭機テーブル on the in-store
// server (SvDb set) or the local database (SvDb empty). 0, or -1 after a
// logged failure; a delete that ran stays done.
platform::Variant CollectMain();

}  // namespace varnel
