// The float release: today's rows of the float tables are deleted so that the
// day's float can be registered again.
#pragma once

#include "platform/text/variant.h"

namespace varnel {

// Deletes today's rows of 元金管理テーブル and 自動釣銭機テーブル on the in-store
// server (SvDb set) or the local database (SvDb empty). 0, or -1 after a
// logged failure; a delete that ran stays done.
//
// Before each delete, every column of the rows it will remove is read on the
// same connection, in one transaction with the delete, and recorded in the
// release journal (release_journal.h), on the disk, before the delete is
// sent. When the journal cannot be written the delete is not sent: one line
// is logged and the result is -1.
//
// A release or an undo already running on the program folder is waited for.
platform::Variant CollectMain();

}  // namespace varnel
