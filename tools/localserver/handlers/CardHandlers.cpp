// Personal cards: a user's card with the organisation memberships, and the user's own
// changes to card, career and education, and summary.
#include "protocol/packets/CardPackets.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelCard.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"
#include "tools/localserver/CWQLocalStateFile.h"

#include <memory>

namespace {

// The parts of each user's card that the user changed, by uni id, and when each user last
// changed their head picture. With a state folder they live in its "cards.json", written
// after every change and read back when the state opens, so a restart keeps them.
struct CardEdits {
    QHash<QString, QVariantMap> cards;
    QHash<QString, qint64> photoTimes;
    QString file;

    QVariantMap value(const QString& user) const { return cards.value(user); }
    QVariantMap& operator[](const QString& user) { return cards[user]; }
    void open(CWQLocalServer& server);
    void save() const;
};

void CardEdits::open(CWQLocalServer& server)
{
    file = server.statePath(QStringLiteral("cards.json"));
    QVariantMap state;
    if (!CWQLocalStateFile::readOrMoveAside(
            &file, QStringLiteral("cards"), QStringLiteral("the cards are the directory's"), &state))
        return;
    const QVariantMap edited = state.value(QStringLiteral("cards")).toMap();
    for (auto it = edited.constBegin(); it != edited.constEnd(); ++it)
        cards.insert(it.key(), it.value().toMap());
    // The directory holds the heads again, changed when they were.
    const QVariantMap times = state.value(QStringLiteral("photoTimes")).toMap();
    for (auto it = times.constBegin(); it != times.constEnd(); ++it) {
        photoTimes.insert(it.key(), it.value().toLongLong());
        server.directory().setPhoto(it.key(),
            cards.value(it.key()).value(QStringLiteral("photoResId")).toString(), it.value().toLongLong());
    }
}

void CardEdits::save() const
{
    if (file.isEmpty())
        return;
    QVariantMap edited;
    for (auto it = cards.constBegin(); it != cards.constEnd(); ++it)
        edited.insert(it.key(), it.value());
    QVariantMap times;
    for (auto it = photoTimes.constBegin(); it != photoTimes.constEnd(); ++it)
        times.insert(it.key(), it.value());
    const QVariantMap state { { QStringLiteral("cards"), edited }, { QStringLiteral("photoTimes"), times } };
    if (!CWQLocalStateFile::write(file, state))
        qCWarning(lcLocalServer) << "localserver: cannot keep the cards in" << file;
}

QVariantMap cardDetail(CWQLocalServer& server, const CardEdits& edits, const QString& userUniId)
{
    CWQModelTarnCardDetail detail;
    detail.userUniId = userUniId;
    detail.recordDomain = server.domain();
    CWQModelCard& card = detail.userCard;
    card.userUniId = userUniId;
    if (const CWQLocalDirectory::Member* member = server.directory().memberByUserUniId(userUniId)) {
        detail.id = member->userId;
        card.id = qint64(member->userId); // a card without an id is not stored by the client
        card.userId = qint64(member->userId);
        card.orgId = server.directory().orgId();
        card.name = member->name;
        card.mobile = member->mobile;
        card.registered = member->registered;
        CKLModelOrgMember place;
        place.fromMap(server.directory().memberMap(*member));
        detail.orgMemberList.append(place);
    }
    QVariantMap map = detail.toMap();
    QVariantMap userCard = map.value(QStringLiteral("userCard")).toMap();
    userCard.insert(QStringLiteral("userUniId"), card.userUniId);
    userCard.insert(QStringLiteral("mobile"), card.mobile);
    userCard.insert(QStringLiteral("userId"), card.userId);
    const QVariantMap edited = edits.value(userUniId);
    for (auto it = edited.constBegin(); it != edited.constEnd(); ++it)
        userCard.insert(it.key(), it.value());
    map.insert(QStringLiteral("userCard"), userCard);
    return map;
}

// Stores what the user sent under the request's key and answers with it. A key listed in
// whole keeps its object as one card field (the summary object is the card's "summary").
CWQLocalHandlers::UserHandler editCard(
    std::shared_ptr<CardEdits> edits, QStringList keys, QHash<QString, QString> whole = {})
{
    return [edits, keys, whole](CWQLocalSession&, const QString& user,
               const QVariantMap& request) -> std::optional<QVariantMap> {
        QVariantMap reply = localReply();
        for (const QString& key : keys) {
            const QVariant value = request.value(key);
            if (!value.isValid())
                continue;
            if (whole.contains(key)) {
                (*edits)[user].insert(whole.value(key), value);
            } else if (value.type() == QVariant::Map) {
                const QVariantMap fields = value.toMap();
                for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
                    // Who the card belongs to is not the client's to change.
                    if (it.key() != QLatin1String("userUniId") && it.key() != QLatin1String("mobile"))
                        (*edits)[user].insert(it.key(), it.value());
                }
            } else {
                (*edits)[user].insert(key, value);
            }
            reply.insert(key, value);
        }
        edits->save();
        return reply;
    };
}

} // namespace

void registerCardHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server)
{
    auto edits = std::make_shared<CardEdits>();
    QObject::connect(
        &server, &CWQLocalServer::stateOpened, &server, [edits, &server] { edits->open(server); });
    handlers.addSignedIn(PTCL_GET_TARN_CARD_DETAIL,
        [edits](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const QString who = request.value(QStringLiteral("userUniId"), user).toString();
            return localReply(QStringLiteral("tarnCardDetail"), cardDetail(session.server(), *edits, who));
        });
    // A new head picture is the member's for everyone: the directory holds it, and the people
    // who see it are told.
    handlers.addSignedIn(PTCL_MODIFY_CARD,
        [&server, edits, store = editCard(edits, { QStringLiteral("card") })](
            CWQLocalSession& session, const QString& user, const QVariantMap& request) {
            std::optional<QVariantMap> reply = store(session, user, request);
            const QVariant photo
                = request.value(QStringLiteral("card")).toMap().value(QStringLiteral("photoResId"));
            const qint64 now = server.messages().tick();
            if (photo.isValid() && server.directory().setPhoto(user, photo.toString(), now)) {
                edits->photoTimes.insert(user, now);
                edits->save();
                emit server.cardChanged(user);
            }
            return reply;
        });
    handlers.addSignedIn(PTCL_MODIFY_CAREER_EDUCATION,
        editCard(edits, { QStringLiteral("careerList"), QStringLiteral("educationList") }));
    handlers.addSignedIn(PTCL_MODIFY_CARD_SUMMARY,
        editCard(edits, { QStringLiteral("cardSummary") },
            { { QStringLiteral("cardSummary"), QStringLiteral("summary") } }));
}
