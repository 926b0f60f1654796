// Shipping of the shop PC's log files to the folder "logs/" of the central
// FTP server, and deletion of two error logs. Failures are logged, never
// returned.
#pragma once

#include "ftp/drovik.h"

namespace varnel {

// Packs the settings file and the logs that exist (the two Err.log files of
// Brontal and QORIN as copies CErr.log and QorinErr.log) into
// c:\temp\<KaiinNo>_log.lzh and sends it as "logs/<KaiinNo>_log.lzh". After
// a connection the archive and the QORIN copy are deleted.
void ErrLogSend(Drovik& ftp);

// The error logs ErrLogDel deletes, in its order.
inline constexpr const char* kErrLogDelFiles[] = {"c:\\front\\Brontal\\Err.Log",
                                                  "c:\\front\\Borkel2\\Err.Log"};

// Deletes c:\front\Brontal\Err.Log, then c:\front\Borkel2\Err.Log, each
// where it exists; a failure ends the call.
void ErrLogDel();

}  // namespace varnel
