#pragma once

#include <QString>

// Path-extension rules shared by uploads (object names, MIME types) and
// downloads (numbered names when a name is taken).
namespace FileNaming {

// The part after the last dot of the last path component; empty when there is
// no dot, when the dot is the name's first character (".bashrc") or its last.
QString pathExtension(const QString &fileName);

// The name without "." + its path extension.
QString withoutExtension(const QString &fileName);

// The n-th name tried for a download saved as `fileName`: the name itself for
// n = 1, then "base (2).ext", "base (3).ext" … ("base (2)" without an extension).
QString numberedName(const QString &fileName, int n);

} // namespace FileNaming
