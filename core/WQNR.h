#pragma once

#include <QObject>

// The codes that say what a notification is about, in blocks by feature.
// Stored and compared by value: never renumber them. Above each code: who emits it and the keys
// of its map. Maps carry values or counted handles (CWQVariantRef), never addresses.
class WQNR {
    Q_GADGET

public:
    enum NOTIFY_TYPE {
        // Interface events, 1-19
        // CWQDeamonWidget (tray, menu, hot key): shortCut
        NOTIFY_TRAYICON_ACTIVED = 1,
        // CWQDeamonWidget::onMenuSoftSettings: no map
        NOTIFY_TRAYICON_SETTINGS = 2,
        // CWQChatlistTab::openConversationById: dialogId, dialogType, isVerified, name, resId
        NOTIFY_SHOW_DIALOG_DETAIL = 3,
        // not emitted by this build
        NOTIFY_SHOW_INVITE_DETAIL = 4,
        // CWQBuilder::initDB, CWQBuilder::setSelectedServer: the database status map (or none)
        NOTIFY_SHOW_LOAD_OK = 5,
        // CWQModuleReqAccount::respGetSSOToken: no map
        NOTIFY_REFRESH_GET_SSOTOKEN = 6,
        // not emitted by this build
        NOTIFY_SHOW_ORGSWITCH = 7,
        // CWQChatModuleServices::reconnect, CWQUniPlatManager::startUp: no map
        NOTIFY_NETWORK_RECONN = 8,
        // not emitted by this build
        NOTIFY_RES_NETWORK_RECONN = 9,
        // not emitted by this build
        NOTIFY_SCREEN_CAPTURED = 10,
        // CWQBuilder::switchLoginedServer: no map
        NOTIFY_UPLATCHANGE_BEFORE = 11,
        // CWQTcpTestConnect::run: no map
        NOTIFY_PROXY_TEST = 12,
        // CWQForwardMsgDialog: dialogId, dialogType, msgId, sourceType, srcDialogId, noticeUniId
        NOTIFY_FORWARD_MSG = 13,
        // CWQChatDetailView, CWQHotkeyMessageDlg: no map
        NOTIFY_REFRESH_ENTER_ITEM = 14,
        // CWQHotkeyMessageDlg: no map; status text: the hot key
        NOTIFY_REFRESH_SCREENCAPTURE = 15,
        // CWQAccountSettingsDlg, CWQLogin: no map
        NOTIFY_REFRESH_MENU_EXIT = 16,
        // CWQDeamonWidget::onMenuExit, CWQMainTabWindow::forcedLogout: no map
        NOTIFY_REFRESH_MAINWINDOWQUIT = 17,
        // CWQDeamonWidget::onReceiveWeb: no map; status text: dialog id
        NOTIFY_OPEN_CHAT_FROM_WEB = 18,
        // not emitted by this build
        NOTIFY_CHECK_DELETE_CHATWIDGET = 19,
        // Sign-in and account, 1001-1015
        // CWQModuleReqAccount::respGetQRCode: QRCode
        NOTIFY_REFRESH_GETQRCODE = 1001,
        // CWQModuleReqAccount::onNotifyQRCodeStatusChanged: status
        NOTIFY_REFRESH_NOTIFY_QRCODE_STATUS = 1002,
        // CWQModuleReqAccount::onNotifyClientLoginWithQRCode: no map
        NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE = 1003,
        // CWQModuleReqAccount::onNotifyForceLogout: reason
        NOTIFY_REFRESH_NOTIFY_FORCE_LOGOUT = 1004,
        // not emitted by this build
        NOTIFY_REFRESH_QUERY_SERVER = 1005,
        // CWQModuleReqAccount::respQueryRealServerList: no map
        NOTIFY_REFRESH_QUERY_REALSERVER = 1006,
        // CWQModuleReqAccount::onNotifySelfOnlineStatus: type
        NOTIFY_REFRESH_NOTIFY_SELFONLINE_STATUS = 1007,
        // CWQModuleReqAccount::respQueryMappingManager: no map
        NOTIFY_REFRESH_NOTIFY_QUERY_ORGMAPPING = 1008,
        // CWQModuleReqAccount::respResetPassword: no map
        NOTIFY_REFRESH_RESET_PASSWORD = 1009,
        // CWQModuleReqAccount::respSendCheckCode: checkcode
        NOTIFY_REFRESH_SEND_CHECKCODE = 1010,
        // CWQModuleReqAccount::respBindClientWithCheckCode: no map
        NOTIFY_REFRESH_BINDCLIENTWITH_CODE = 1011,
        // CWQModuleReqAccount::respLoginWithToken: no map
        NOTIFY_REFRESH_RESP_LOGIN = 1012,
        // CWQModuleReqAccount::respIsMobileRegistered: registered
        NOTIFY_REFRESH_RESP_IsMobileRegistered = 1013,
        // CWQModuleReqAccount::respGetCertByAccount: mobile, p12cert, vokaraDomain
        NOTIFY_REFRESH_QUERY_CERTBYACCOUNT = 1014,
        // CWQUniPlatManager (the secret store answered for the remembered password): no map;
        // status 1 when no store keeps a password to remember, 2 when the store is there but
        // failed (asked again at the next save)
        NOTIFY_REFRESH_REMEMBERED_PASSWORD = 1015,
        // Groups, 2000-2019
        // not emitted by this build
        NOTIFY_REFRESH_CONVGROUP_SYNC_SINGLE = 2000,
        // CWQModuleReqConvGroup::respSyncConvGroup: addIdList, deleteIdList (with the conversation rows
        // of groups the user is not in)
        NOTIFY_REFRESH_CONVGROUP_SYNC_ALL = 2001,
        // CWQModuleReqConvGroup::handleRequestReply: dialogId
        NOTIFY_REFRESH_CONVGROUP_CREATE = 2002,
        // CWQModuleReqConvGroup::handleSyncOrPush: dialogId
        NOTIFY_REFRESH_CONVGROUP_NOTIFY_CREATE = 2003,
        // CWQModuleReqConvGroup: dialogId, membersList
        NOTIFY_REFRESH_CONVGROUP_ADDMEMBER = 2004,
        // CWQModuleReqConvGroup::handleRequestReply: dialogId
        NOTIFY_REFRESH_CONVGROUP_EXIT = 2005,
        // CWQModuleReqConvGroupSync::membersGone: dialogId, userUniIds
        NOTIFY_REFRESH_CONVGROUP_NOTIFY_EXIT = 2006,
        // CWQModuleReqConvGroup, CWQModuleReqConvGroupSync: dialogId, userUniIds
        NOTIFY_REFRESH_CONVGROUP_REMOVEMEMBER = 2007,
        // CWQModuleReqConvGroup::handleRequestReply: dialogId, group
        NOTIFY_REFRESH_CONVGROUP_RESP_MODIFY = 2008,
        // not emitted by this build
        NOTIFY_REFRESH_CONVGROUP_RESP_MEMBERMODIFY = 2009,
        // CWQModuleReqConvGroup::handleSyncOrPush: dialogId, group
        NOTIFY_REFRESH_CONVGROUP_NOTIFY_MODIFY = 2010,
        // CWQModuleReqConvGroupSync::membersChanged: dialogId, forbidSmsDowns, membersList, userUniIds
        NOTIFY_REFRESH_CONVGROUP_NOTIFY_MEMBERMODIFY = 2011,
        // not emitted by this build
        NOTIFY_REFRESH_CONVGROUP_MODIFY = 2012,
        // CWQModuleReqConvGroup: dialogId
        NOTIFY_REFRESH_CONVGROUP_DISMISS = 2013,
        // CWQModuleReqConvGroup::handleRequestReply: dialogId and the data items by name
        NOTIFY_REFRESH_CONVGROUP_QUERYDATA = 2014,
        // CWQModuleReqConvGroup::handleRequestReply: dialogId, dataType, forbidSmsDown
        NOTIFY_REFRESH_CONVGROUP_MODIFYDATA = 2015,
        // CWQModuleReqConvGroup::handleRequestReply: dialogId, userUniIdList
        NOTIFY_REFRESH_CONVGROUP_SETMANAGER = 2016,
        // CWQModuleReqConvGroup::handleRequestReply: dialogId, reply
        NOTIFY_REFRESH_CONVGROUP_REPLY_INVITED = 2017,
        // CWQModuleReqConvGroup::handleRequestReply: dialogId
        NOTIFY_REFRESH_CONVGROUP_QUERYMEMBERS = 2018,
        // CWQModuleReqConvGroup::handleRequestReply: dialogId, group
        NOTIFY_REFRESH_CONVGROUP_RESP_APPLYQUNOWNER = 2019,
        // Organisation and cards, 3000-3020
        // not emitted by this build
        NOTIFY_REFRESH_ORG_UPDATE = 3000,
        // not emitted by this build
        NOTIFY_REFRESH_ORG_QUERYDATA = 3001,
        // not emitted by this build
        NOTIFY_REFRESH_ORG_MODIFYDATA = 3002,
        // not emitted by this build
        NOTIFY_REFRESH_ORG_GETALL = 3003,
        // CWQModuleReqOrgQueries: dialogId, mobile, orgMember (by mobile, failures too; by user
        // id only on success)
        NOTIFY_REFRESH_ORG_QUERY_MEMBER = 3004,
        // not emitted by this build
        NOTIFY_REFRESH_ORG_QUERY_CONFIG = 3005,
        // CWQModuleReqOrg::respQueryOrgDefaultData: no map
        NOTIFY_REFRESH_ORG_QUERY_DEFAULT = 3006,
        // CWQModuleReqOrg::respQueryModifiedStruct: modifiedCount
        NOTIFY_REFRESH_ORG_QUERY_STRUCT_MODIFY = 3007,
        // CWQModuleReqOrg::respQueryOrgDataByStructIdList: listChildStructId, listStructId
        NOTIFY_REFRESH_ORG_QUERY_STRUCT_DETAIL = 3008,
        // CWQModuleReqOrgQueries::respSearch: keyword, memberIdList (absent when the search failed), type
        NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER = 3009,
        // not emitted by this build
        NOTIFY_REFRESH_ORG_SEARCHED_MEMBER = 3010,
        // not emitted by this build
        NOTIFY_REFRESH_ORG_CARD = 3011,
        // CWQModuleReqOrgCards::respModifyCard: orgCard, reqTag
        NOTIFY_REFRESH_ORG_MODIFY_CARD = 3012,
        // CWQModuleReqOrgCards::respModifyResume: CareerList, EduList, userUniId, reqTag
        NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION = 3013,
        // CWQModuleReqOrgCards::respModifySummary: Summary, userUniId, reqTag
        NOTIFY_REFRESH_ORG_MODIFY_CARD_SUMMARY = 3014,
        // CWQModuleReqOrg::handleQueryResponse: payAccount
        NOTIFY_REFRESH_QUERY_PAYACCOUNT_LIST = 3015,
        // CWQModuleReqOrgQueries::respMyOrgManager: no map
        NOTIFY_REFRESH_QUERY_MY_ORG_MANAGER = 3016,
        // CWQModuleReqOrg::buildOrgStructRows: orgId, structId, name, Orgitem, Memberitem
        NOTIFY_REFRESH_ORG_INITIAL_GET_STRUCT = 3017,
        // CWQModuleReqOrg::handleQueryResponse: count
        NOTIFY_REFRESH_COUNT_VISIBLE_ORG_MEMBER_MOBILES = 3018,
        // CWQModuleReqOrgQueries::respPemtowareManager: isPemtowareManager, sync
        NOTIFY_REFRESH_ORG_QUERY_PEMTOWARE_MANAGER = 3019,
        // CWQModuleReqOrg::handleQueryResponse: authorityItems
        NOTIFT_REFRESH_QUERT_MEMBERORGAUTHORITY = 3020,
        // Messages, 4001-4019
        // CWQModuleReqUserMessage::respQueryMedia: count, dialogId, type
        NOTIFY_REFRESH_MEDIA_HISTORY = 4001,
        // CWQModuleReqUserMessage::respQueryMedia: count, dialogId, type
        NOTIFY_REFRESH_MEDIA_NEW = 4002,
        // not emitted by this build
        NOTIFY_REFRESH_MEDIA_COUNT = 4003,
        // CWQModuleReqUserMessage::respQueryMessages: count, dialogId, msgs, reqCount, type
        NOTIFY_REFRESH_USERMESSAGE_HISTORY = 4004,
        // CWQModuleReqUserMessage::respQueryMessages: count, dialogId, msgs, reqCount, type
        NOTIFY_REFRESH_USERMESSAGE_NEW = 4005,
        // CWQModuleReqUserMessage: clientRecordId, dialogId, msgId, sendTime, sendingState, serverId
        NOTIFY_USERMESSAGE_SENT = 4006,
        // CWQModuleReqUserMessage::notifyReceived: dialogId, msg, msgid, beenRead, mute
        NOTIFY_USERMESSAGE_RECV = 4007,
        // CWQModuleReqUserMessage::respSyncUserMessage: count, dialogId, msgs
        NOTIFY_USERMESSAGE_SYNC_SINGLE = 4008,
        // CWQModuleReqUserMessage::respSyncUserMessage: dialogIdList
        NOTIFY_USERMESSAGE_RESP_SYNC_ALL = 4009,
        // CWQModuleReqUserMessage::respQueryHtmlMicroCard: dialogId, microCard, msgId, type
        NOTIFY_REFRESH_HTML_MICROCARD = 4010,
        // CWQModuleReqUserMessage::onNotifyRevokeMessage: dialogId, msg, msgId, serverId
        NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE = 4011,
        // CWQModuleReqUserMessage::respRevokeMessage: dialogId, msgId, serverId
        NOTIFY_REFRESH_RESP_USERMESSAGE_REVOKE = 4012,
        // CWQModuleReqUserMessage::respDeleteQunMessage: dialogId, msgId, serverId
        NOTIFY_REFRESH_RESP_DELETEQUNMESSAGE = 4013,
        // CWQUtil::parseMessageContent: cache, contentType, msgId
        NOTIFY_REFRESH_RESP_GETCACHE = 4014,
        // CWQModuleReqChatList::sortedChatItemsTask: forwardUsage, items
        NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS = 4015,
        // CWQModuleReqChatList::chatItemTask: item, type
        NOTIFY_REFRESH_RESP_GETCHATITEM = 4016,
        // CKLUserMessageDB::getHistoryMsgs, getNewerMsgs: dialogId, msgs, reqCount (newer, hasNewer)
        NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS = 4017,
        // CWQChatListDB::notifyPlatUnread: count
        NOTIFY_REFRESH_DBANSYNC_PLATUNREAD = 4018,
        // CWQChatDetailView, CWQChatlistTab: the copy's message map, msgId
        NOTIFY_REFRESH_USERMESSAGE_FORWARD_ADD = 4019,
        // CWQModuleReqUserMessage::requestUnanswered (a send still waits for the server's
        // answer and is sent again): clientRecordId, dialogId, msgId
        NOTIFY_USERMESSAGE_WAITING = 4020,
        // System messages, 5001-5002
        // CWQModuleReqSysMessage::handleResponse: no map
        NOTIFY_SYSMESSAGE_QUERY_PRE = 5001,
        // CWQModuleReqSysMessage::handleResponse: dialogId
        NOTIFY_SYSMESSAGE_RECV = 5002,
        // Documents, 6001-6004
        // CWQModuleReqDocument::handleResponse: docId
        NOTIFY_REFRESH_DOC_CREATE = 6001,
        // CWQModuleReqDocument::handleResponse: documentId
        NOTIFY_REFRESH_DOC_DELETE = 6002,
        // CWQModuleReqDocument::handleResponse: no map
        NOTIFY_REFRESH_DOC_QUERY = 6003,
        // not emitted by this build
        NOTIFY_REFRESH_DOC_SAVETOMY = 6004,
        // Favourites, 7001-7005
        // CWQModuleReqFavorite::handleResponse: dialogId
        NOTIFY_REFRESH_FAV_CREATE = 7001,
        // CWQModuleReqFavorite::handleResponse: favoriteId
        NOTIFY_REFRESH_FAV_REMOVE = 7002,
        // CWQFavoriteDB::getFavMsgs: dialogId, msgs, reqCount
        NOTIFY_REFRESH_FAV_QUERY = 7003,
        // not emitted by this build
        NOTIFY_REFRESH_FAV_EXPORT = 7004,
        // CWQModuleReqFavorite::handleResponse: no map
        NOTIFY_REFRESH_FAV_RESP_QUERY = 7005,
        // Activities, 8001-8007
        // CWQModuleReqActivity::handleResponse: dialogId, result
        NOTIFY_REFRESH_ACTIVITY_QUERYNEW = 8001,
        // not emitted by this build
        NOTIFY_REFRESH_ACTIVITY_QUERY = 8002,
        // CWQModuleReqActivity::handleResponse: activity
        NOTIFY_REFRESH_ACTIVITY_QUERY_DETAIL = 8003,
        // not emitted by this build
        NOTIFY_REFRESH_ACTIVITY_CREATE = 8004,
        // CWQModuleReqActivity::handleResponse: activity
        NOTIFY_REFRESH_ACTIVITY_JOIN = 8005,
        // CWQModuleReqActivity::handleResponse: activity
        NOTIFY_REFRESH_ACTIVITY_END = 8006,
        // not emitted by this build
        NOTIFY_REFRESH_ACTIVITY_REMIND = 8007,
        // Update and feedback, 9001-9002
        // CWQModuleReqSysSettings: needupdate, reqTag, updateType, url, desc, versionMajor, versionMin
        NOTIFY_REFRESH_QUERY_UPDATEPACKAGE = 9001,
        // CWQModuleReqSysSettings::handleResponse: no map
        NOTIFY_REFRESH_SUBMITFEEDBACK = 9002,
        // Document library, 10001-10011; MININDEX and MAXINDEX bound the range of
        // library results (MAXINDEX itself is never sent)
        // not emitted by this build
        NOTIFY_REFRESH_LIBBASE_MININDEX = 10001,
        // CWQModuleReqLibBase::queryLibbaseSKey: no map
        NOTIFY_REFRESH_LIBBASE_GETSKEY = 10001,
        // CWQModuleReqLibBase::queryLibbaseFolder: page
        NOTIFY_REFRESH_LIBBASE_FOLDER_GET = 10002,
        // CWQModuleReqLibBase::queryLibbaseFolderCount: no map
        NOTIFY_REFRESH_LIBBASE_FOLDER_COUNT = 10003,
        // CWQModuleReqLibBase::queryLibbaseTags: folderId
        NOTIFY_REFRESH_LIBBASE_TAG_GET = 10004,
        // CWQModuleReqLibBase::queryLibbaseFiles: page
        NOTIFY_REFRESH_LIBBASE_FILE_GET = 10005,
        // CWQModuleReqLibBase::uploadFile: fileName, fileSize, fileTags, folderId, md5, mimeType, resourceId
        NOTIFY_REFRESH_LIBBASE_FILE_UPLOAD = 10006,
        // CWQModuleReqLibBase::removeFile: fileId
        NOTIFY_REFRESH_LIBBASE_FILE_REMOVE = 10007,
        // CWQModuleReqLibBase::search: page
        NOTIFY_REFRESH_LIBBASE_FILE_SEARCH = 10008,
        // CWQModuleReqLibBase::handleResponse: fileName, mimeType, resId
        NOTIFY_REFRESH_LIBBASE_RES_SAVEAS = 10009,
        // not emitted by this build
        NOTIFY_REFRESH_LIBBASE_ENABLED = 10010,
        // not emitted by this build
        NOTIFY_REFRESH_LIBBASE_MAXINDEX = 10011,
        // Conversation list and public accounts, 11001-11012
        // CWQModuleReqChatList::handleResponse: dialogId
        NOTIFY_REFRESH_ADD_TOP_DIALOG = 11001,
        // CWQModuleReqChatList::handleResponse: dialogId
        NOTIFY_REFRESH_DELETE_TOP_DIALOG = 11002,
        // CWQModuleReqChatList::respSyncTopDialog: updateChatList
        NOTIFY_REFRESH_NOTIFY_TOP_DIALOG = 11003,
        // CWQModuleReqChatList::handleResponse: dialogId, lastReadMessageId
        NOTIFY_REFRESH_MARK_DIALOG_BEEN_READ = 11004,
        // not emitted by this build
        NOTIFY_REFRESH_QUERY_DIALOG_BEEN_READ = 11005,
        // CWQModuleReqChatList::handleResponse: dialogId, lastReadMessageId
        NOTIFY_REFRESH_NOTIFY_DIALOG_BEEN_READ = 11006,
        // CWQPublicAccounts::queryGongHaoAccountUI: the account page's JSON ("menu"); status text: account id
        NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI = 11007,
        // CWQPublicAccounts::sendGongHaoAccountClickEvent: the service's JSON answer
        NOTIFY_REFRESH_SEND_PUBLIC_ACCOUNT_EVENT = 11008,
        // CWQModuleReqChatList::respQueryUserDialog: dialogIdList
        NOTIFY_REFRESH_QUERY_USERDIALOG = 11009,
        // CWQPublicAccounts::handleResponse: dialogModify, dialogRemove, spokenPerson
        NOTIFY_REFRESH_QUERY_SPOKESPERSON_BYUSERUNIIDS = 11010,
        // CWQPublicAccounts::handleResponse: keyWord, operationType, spokespersons
        NOTIFY_REFRESH_QUERY_MYSUBSCRIBE_SPOKESPERSONS = 11011,
        // CWQPublicAccounts::handleResponse: loginName, operation
        MOTIFY_REFRESH_MODIFY_SUBSCRIPTION_RELATION = 11012,
        // Contacts and invitations, 12001-12015
        // CWQModuleReqContact::respAddTopContact: contactId, contactUniId
        NOTIFY_REFRESH_ADD_TOP_CONTACT = 12001,
        // CWQModuleReqContact::respDeleteContact: contactId, contactUniId, updateChatList
        NOTIFY_REFRESH_DELETE_CONTACT = 12002,
        // CWQModuleReqContact::respQueryContact: updateChatList
        NOTIFY_REFRESH_QUERY_CONTACT_LIST = 12003,
        // CWQModuleReqOrgCards::respCardDetail: orgCard, orgMembers, userUniId
        NOTIFY_REFRESH_QUERY_TARNCARDDETAIL = 12004,
        // CWQModuleReqContact::handleContactReply: contactId
        NOTIFY_REFRESH_MODIFY_CONTACT = 12005,
        // CWQModuleReqContact::handleContactReply: currentCount, limit, permitted
        NOTIFY_REFRESH_QUERY_SELFOUTERPERMISSION = 12006,
        // CWQModuleReqContact::handleInvitationReply: dialogId
        NOTIFY_REFRESH_INVITE_CONTACT_OUTER = 12007,
        // CWQModuleReqContact::handleInvitationReply: invitationId, message
        NOTIFY_REFRESH_INVITE_CONTACT_MESSAGE = 12008,
        // CWQModuleReqContact::handleInvitationReply: no map
        NOTIFY_REFRESH_INVITE_CONTACT_REPLY = 12009,
        // CWQModuleReqContact::handleInvitationReply: invitationId
        NOTIFY_REFRESH_INVITE_CONTACT_ACCEPT = 12010,
        // CWQModuleReqContact::handleInvitationReply: invitationId
        NOTIFY_REFRESH_INVITE_CONTACT_DELETE = 12011,
        // CWQModuleReqContactInvitations::respInvitationList: uReadCount
        NOTIFY_REFRESH_INVITE_CONTACT_LIST = 12012,
        // CWQModuleReqContact::handleInvitationReply: no map
        NOTIFY_REFRESH_INVITE_CONTACT_BEENREAD = 12013,
        // CWQContactDB::notifyContactDatas: isSearch, items (CWQVariantRef of CWQModelContact)
        NOTIFY_REFRESH_DBANSYNC_GETCONTACTDATAS = 12014,
        // not emitted by this build
        NOTIFY_REFRESH_QUERY_SEARCH_CMD = 12015,
        // Notices, 13001-13014
        // CWQModuleReqNotice::onSynch: updateNoticeList
        NOTIFY_REFRESH_SYNCH_NOTICE = 13001,
        // CWQModuleReqNotice::onSend: action, noticeUniId
        NOTIFY_REFRESH_SEND_NOTICE = 13002,
        // CWQModuleReqNotice::onNoticeReply: noticeUniId, noticeEntity, creatorMember, topicList
        NOTIFY_REFRESH_QUERY_NOTICE_DETAIL = 13003,
        // CWQModuleReqNotice::onNoticeReply: lastMessageId, noticeUniId, queryDirection, replyList
        NOTIFY_REFRESH_QUERY_NOTICE_REPLY = 13004,
        // CWQModuleReqNotice: noticeUniId, memberList, batchSize, optionId, operationType, *ServerRecId
        NOTIFY_REFRESH_QUERY_NOTICE_MEMBER = 13005,
        // CWQModuleReqNotice: noticeUniId, topicId, noticeTopicRecordList, last/newTopicRecordId
        NOTIFY_REFRESH_QUERY_NOTICE_TOPIC_RECORD = 13006,
        // CWQModuleReqNotice::onNoticeReply: noticeUniId, action, operationType, noticeEntity, creatorMember
        NOTIFY_REFRESH_MANAGE_NOTICE = 13007,
        // CWQModuleReqNotice::onNoticeReply: noticeUniId, noticeEntity, creatorMember, topicList
        NOTIFY_REFRESH_JOIN_NOTICE = 13008,
        // CWQModuleReqNotice::onNoticeReply: noticeUniId, reply, replyCount (the stored count)
        NOTIFY_REFRESH_REPLY_NOTICE = 13009,
        // CWQModuleReqNotice: noticeUniId, mobileList, failCount, lastServerRecId
        NOTIFY_REFRESH_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE = 13010,
        // CWQNoticeDB::notifyAllNotices: dialogId, notices, reqCount
        NOTIFY_REFRESH_DBANSYNC_ALLNOTICES = 13011,
        // not emitted by this build
        NOTIFY_REFRESH_DBANSYNC_FROMMENOTICES = 13012,
        // not emitted by this build
        NOTIFY_REFRESH_DBANSYNC_UNCONFIRMEDNOTICES = 13013,
        // CWQModuleReqNotice::onNoticeReply: noticeUniId
        NOTIFY_REFRESH_REMIND_CALLREQUSET = 13014,
        // Audio conferences, 14001-14014
        // CWQModuleReqAudio::onCreated: dialogId
        NOTIFY_REFRESH_CREATE_AUDIO_CON = 14001,
        // CWQModuleReqAudio::handleResponse: audioConList, serverSynchTime
        NOTIFY_REFRESH_QUERY_AUDIO_CON_LIST = 14002,
        // CWQModuleReqAudio::onQueried: qunMemberList
        NOTIFY_REFRESH_QUERY_AUDIO_CON_BY_ID = 14003,
        // CWQModuleReqAudio::handleResponse: conId, conMemberList, opCode
        NOTIFY_REFRESH_INVITE_AUDIO_CON_MEMBER = 14004,
        // CWQModuleReqAudio::handleResponse: conId, opcode
        NOTIFY_REFRESH_AUDIO_CON_CONTROL = 14005,
        // CWQModuleReqAudio::handleResponse: conId, memberId, opcode
        NOTIFY_REFRESH_AUDIO_CON_MEMBER_CONTROL = 14006,
        // CWQModuleReqAudio::handleResponse: conId, opcode
        NOTIFY_REFRESH_BATCH_AUDIO_CON_MEMBER_CONTROL = 14007,
        // CWQModuleReqAudio::handleResponse: notifyType, onlineFlag, toUserUniId
        NOTIFY_REFRESH_REG_SIP_SERVER_REQUEST = 14008,
        // CWQModuleReqAudio::handleResponse: fromUserUniId
        NOTIFY_REFRESH_REG_SIP_SERVER_STATE = 14009,
        // CWQModuleReqAudio: sipServer, sipPassword, sip*Flag, *Prefix, *PSTNCall, intercomServer, serverTime
        NOTIFY_REFRESH_QUERY_SIP_CONF_INFO = 14010,
        // CWQModuleReqAudio::handleResponse: fromUserUniId
        NOTIFY_REFRESH_NOTIFY_REG_SIP_REQUEST = 14011,
        // CWQModuleReqAudio::handleResponse: code, desc, toUserUniId
        NOTIFY_REFRESH_NOTIFY_REG_SIP_STATE = 14012,
        // CWQModuleReqAudio::handleResponse: conId, event
        NOTIFY_REFRESH_NOTIFY_AUDIO_CON_EVENT = 14013,
        // CWQModuleReqAudio: conId, event, memberId, name, phoneNumber
        NOTIFY_REFRESH_NOTIFY_AUDIO_CON_MEMBER_EVENT = 14014,
        // Work bench, 15001
        // CWQModuleReqLibBase::runWorkbench: desc, state
        NOTIFY_WORKBENCK_APPLIST_GET = 15001,
    };
    Q_ENUM(NOTIFY_TYPE)
};
