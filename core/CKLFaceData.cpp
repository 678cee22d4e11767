/*
 * Turns a JSON table of emoticons into lookups by text and by position. The constructor does the
 * loading: it keeps each group as a list of texts and each face in a map keyed by text, so a
 * lookup by position finds the text first and then the face. The lookups only read these
 * containers and answer a bad index or an unknown text with an empty value, 0 or null.
 */
#include "core/CKLFaceData.h"
#include "core/CoreLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

CKLFaceData* g_faceData = nullptr;

const char kFaceTable[] = ":/face/images/face_images/emotion.json";

// QFile takes the ":/" form of a resource path, as in kFaceTable; this builds the URL form of the
// same folder.
QString faceUrl(const QString& fileName)
{
    return QStringLiteral("qrc:///face/images/face_images/%1").arg(fileName);
}

// The first key of a one-member object and its text value.
void firstEntry(const QJsonValue& value, QString* key, QString* text)
{
    const QJsonObject object = value.toObject();
    if (object.isEmpty())
        return;
    *key = object.begin().key();
    *text = object.begin().value().toString();
}

} // namespace

// Outside any namespace, as the resource initialiser's declaration requires.
static void initFaceResources()
{
    Q_INIT_RESOURCE(face);
}

CKLFaceData* CKLFaceData::instance()
{
    if (!g_faceData)
        g_faceData = new CKLFaceData(QString::fromLatin1(kFaceTable));
    return g_faceData;
}

// Faces handed out by getFaceItemByIndex die with the table. Clearing the pointer makes a second
// call harmless and lets instance() build a new table.
void CKLFaceData::destroyInstance()
{
    delete g_faceData;
    g_faceData = nullptr;
}

CKLFaceData::CKLFaceData(const QString& path)
{
    // The pictures live in the static core library, whose resource registration the
    // linker would otherwise drop.
    initFaceResources();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcCore) << "open face json file failed:" << file.errorString();
        return;
    }
    // Malformed JSON yields an empty object, so both loops below run zero times and the table
    // stays empty.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();

    const QJsonArray groups = root.value(QStringLiteral("emotionGroup")).toArray();
    for (int g = 0; g < groups.size(); ++g) {
        const QJsonArray faces = groups.at(g).toArray();
        if (faces.isEmpty()) {
            qCDebug(lcCore) << "empty emotion group at:" << g;
            // An empty group takes no index: if the second of three is empty, the third becomes
            // group 1.
            continue;
        }
        QStringList group;
        for (int i = 0; i < faces.size(); ++i) {
            QString textFace;
            QString fileName;
            firstEntry(faces.at(i), &textFace, &fileName);
            if (textFace.isEmpty() || fileName.isEmpty()) {
                qCDebug(lcCore) << "empty textFace or faceFileName at:" << i;
                continue;
            }
            // A later duplicate replaces the earlier map entry; both keep their place in the groups.
            delete m_faces.take(textFace);
            m_faces.insert(textFace, new CKLFaceItem { textFace, faceUrl(fileName) });
            group.append(textFace);
        }
        // A group whose entries were all skipped is still added and counts 0 faces.
        m_groups.append(group);
    }

    const QJsonArray icons = root.value(QStringLiteral("groupIcon")).toArray();
    for (int i = 0; i < icons.size(); ++i) {
        QString groupName;
        QString iconName;
        firstEntry(icons.at(i), &groupName, &iconName);
        if (groupName.isEmpty() || iconName.isEmpty()) {
            qCDebug(lcCore) << "empty group or groupIcon at:" << i;
            continue;
        }
        // The group name is only checked, not stored; an icon is found by its position among the
        // accepted entries.
        m_groupIcons.append(faceUrl(iconName));
    }
}

CKLFaceData::~CKLFaceData()
{
    qDeleteAll(m_faces);
}

int CKLFaceData::getFaceGroupCount() const
{
    return m_groups.size();
}

QString CKLFaceData::getFaceGroupIconFilePath(int nGroupIndex) const
{
    return m_groupIcons.value(nGroupIndex);
}

int CKLFaceData::getFaceCount(int nGroupIndex) const
{
    return nGroupIndex >= 0 && nGroupIndex < m_groups.size() ? m_groups.at(nGroupIndex).size() : 0;
}

const CKLFaceItem* CKLFaceData::getFaceItemByIndex(int nGroupIndex, int nIndex) const
{
    if (nGroupIndex < 0 || nGroupIndex >= m_groups.size())
        return nullptr;
    const QStringList& group = m_groups.at(nGroupIndex);
    if (nIndex < 0 || nIndex >= group.size())
        return nullptr;
    // For a text listed twice, both positions give the face read last, since the map holds one per
    // text.
    return m_faces.value(group.at(nIndex));
}

QVariant CKLFaceData::getFaceItemVar(const QString& textFace) const
{
    return toVariant(m_faces.value(textFace));
}

QVariant CKLFaceData::getFaceItemVarByIndex(int nGroupIndex, int nIndex) const
{
    return toVariant(getFaceItemByIndex(nGroupIndex, nIndex));
}

QVariant CKLFaceData::toVariant(const CKLFaceItem* item)
{
    if (!item)
        return QVariant();
    QVariantMap map;
    map.insert(QStringLiteral("textFace"), item->textFace);
    map.insert(QStringLiteral("fileName"), item->fileUrl);
    return map;
}
