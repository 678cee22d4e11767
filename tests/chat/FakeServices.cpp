/*
 * Logs each contact card the views show as "userUniId|name", beside the include for the contact
 * records.
 */
#include "ChatTestSupport.h"

#include "records/ContactRecords.h"

void ChatTest::FakeServices::showContactCard(const CWQModelMicroCard& card)
{
    cards << card.userUniId + QLatin1Char('|') + card.name;
}
