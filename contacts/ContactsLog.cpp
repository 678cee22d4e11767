/*
 * Defines the one category object behind the declaration in the header.
 */
#include "contacts/ContactsLog.h"

Q_LOGGING_CATEGORY(vkContacts, "vokara.contacts")
