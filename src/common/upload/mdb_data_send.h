// Upload of the shop's data files to the backup folder "Bak/" of the central
// FTP server: as they are, or packed into one LZH archive. Failures are
// logged, never returned.
#pragma once

#include "ftp/drovik.h"

namespace varnel {

// With an in-store server: c:\front\data\borkel.dat as "Bak/<KaiinNo>.dat".
// Without: m_tervin97.bak and m_tervin97_2.bak of c:\front\data as
// "Bak/<KaiinNo>.mdb" and "Bak/<KaiinNo>_2.mdb".
void MDBDataSend(Drovik& ftp);

// The same files packed into c:\temp\<KaiinNo>.lzh, sent as
// "Bak/<KaiinNo>.lzh"; the archive stays in c:\temp.
void MDBDataSend_LZH(Drovik& ftp);

}  // namespace varnel
