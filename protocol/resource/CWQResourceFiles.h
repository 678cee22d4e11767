#pragma once

#include "records/CWQModelResourceInfo.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// Local paths of resources and the stored-resource cipher. Paths built from server
// values (ids, file names) always stay inside their folder.
namespace CWQResourceFiles {

// The stored-resource cipher works in blocks of this size, RC4 keyed afresh for each.
constexpr qint64 kCipherBlock = 2048;

// "<resource folder>/<id>_tmp": the partial download of a resource.
QString tempFilePath(const QString& resId);
// The file of a resource inside folder (empty: the resource folder for pictures, else the
// download folder): a voice clip as "<id>.amr"; in the resource folder "<id>.png"; elsewhere
// by its file name (with its kind, if known, as extension when it has none), or "<id>.png"
// without one. Empty without an id.
QString resLocalPath(const CWQModelResourceInfo& record, const QString& folder);
// "<decryption folder>/<id>_<file name>": the plain copy of an enciphered resource.
QString decFilePath(const QString& resId, const QString& fileName);
// "<resource folder>/<id>.enc": the stored form of an enciphered resource, kept away from the
// folders where the user looks for documents.
QString storedFormPath(const CWQModelResourceInfo& record);
// The start of the name of the side file a decipherment into plainPath writes before the rename
// (beside it, hidden, marked as the program's; an exclusive create adds six characters).
QString sidePrefix(const QString& plainPath);
// Removes what an interrupted decipherment left beside plainPath (never a file of another name);
// gives plainPath.
QString clearSide(const QString& plainPath);
// The file at path has that length and, when md5 is not empty, that MD5.
bool hasContent(const QString& path, qint64 size, const QString& md5);
// Deciphers the record's stored form at stored into plainPath, written aside and renamed: only
// the record's plain content (its length, its MD5 when known) ever lands there. False, with
// nothing left behind, when the stored form cannot be read or deciphers to something else.
bool decipherInto(const CWQModelResourceInfo& record, const QString& stored, const QString& plainPath);
// Where the plain copy of an enciphered resource goes in folder: under its own name, or, when a
// file of other content has that name (other than this resource's stored form as earlier
// versions kept it, which gives way), the numbered name a download of a taken name gets.
// *present tells that the plain content is there already. Empty when there is no such name or
// it is the stored form at stored itself.
QString plainCopyTarget(
    const CWQModelResourceInfo& record, const QString& stored, const QString& folder, bool* present);
// The plain copy at plainCopyTarget, deciphered from stored unless it is there already; empty
// when it cannot be made.
QString placePlainCopy(const CWQModelResourceInfo& record, const QString& stored, const QString& folder);
// A file written into the resource or decryption folder is the program's: private to the user.
// Anywhere else (downloads, the user's chosen file) it keeps the user's usual mode.
void keepOwnPrivate(const QString& path);
// folder + "/" + name, with the name made safe and cut to what the folder's file system
// allows (a copy counter, when one is added, makes its own room); empty when it still would
// leave the folder.
QString joinInside(const QString& folder, const QString& name);

// Enciphers or deciphers (the same operation) size bytes of in into out. False when the
// key is empty, in ends early or out cannot be written.
bool applyStoredCipher(QIODevice* in, QIODevice* out, qint64 size, const QByteArray& key);
// The same over bytes in memory.
QByteArray applyStoredCipher(const QByteArray& data, const QByteArray& key);

} // namespace CWQResourceFiles
