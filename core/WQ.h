#pragma once

#include <QObject>

// Enumerations shared by several subsystems, declared to the meta-object so
// their names and values can be looked up at run time. Values are wire and
// storage values: never renumber them.
class WQ {
    Q_GADGET

public:
    // Special organisation ids: the two pre-login platforms, a reserved one and the cloud organisation.
    enum WQSEPID {
        WQORGID_QRCODE = 2147483647,
        WQORGID_PASSWORD = 2147483646,
        WQORGID_ACCOUNT = 2147483645,
        WQORGID_VOKARA_CLOUD = 1000000000,
    };
    Q_ENUM(WQSEPID)

    // State of a platform's server connection.
    enum WQNetStatus {
        WQNetUnconnect = 0,
        WQNetConnecting = 1,
        WQNetConnected = 2,
    };
    Q_ENUM(WQNetStatus)

    // Sign-in state of a platform's user; after WQUserExit a dropped connection stays closed.
    enum WQUserStatus {
        WQUserOffline = 0,
        WQUserLogining = 1,
        WQUserOnline = 2,
        WQUserExit = 3,
        WQUserQuitApp = 4,
    };
    Q_ENUM(WQUserStatus)

    // Kind of a conversation row or page; negative kinds are pages that are no conversation.
    enum DialogType {
        WQDILAOG_TYPE_MINUSMAX = -12,
        WQDILAOG_TYPE_CHECKIN = -12,
        WQDILAOG_TYPE_ROOMRESERVE = -11,
        WQDILAOG_TYPE_CARSCHEDULE = -10,
        WQDILAOG_TYPE_LEAVEMGR = -9,
        WQDILAOG_TYPE_MOBILEBUSINESS = -8,
        WQDILAOG_TYPE_VKSTATISTIC = -7,
        WQDILAOG_TYPE_MEETINGLA = -6,
        WQDILAOG_TYPE_CONFERENCECALL = -5,
        WQDILAOG_TYPE_PMTREPORT = -4,
        WQDILAOG_TYPE_NOTICE = -3,
        WQDILAOG_TYPE_UNDEFINED = -2,
        WQDILAOG_TYPE_CONVGROUP = 0,
        WQDILAOG_TYPE_MUTISEND = 1,
        WQDILAOG_TYPE_PERSONAL = 2,
        WQDILAOG_TYPE_GONGHAO_BROADCAST = 3,
        WQDILAOG_TYPE_GONGHAO_SUBSCRIPTION = 4,
    };
    Q_ENUM(DialogType)

    // Sending state of a stored message; a draft is a message row in state -1.
    enum MessageSendState {
        MESSAGE_SEND_STATE_OK = 0,
        MESSAGE_SEND_STATE_SENDING = 1,
        MESSAGE_SEND_STATE_DRAFT = -1,
        MESSAGE_SEND_STATE_FAILED = -2,
    };
    Q_ENUM(MessageSendState)

    // Mode of a conversation group.
    enum GroupMode {
        GROUP_MODE_SMS = 0,
        GROUP_MODE_SP_MUTISEND = 1,
        GROUP_MODE_SP_MUTISEND1 = 2,
        GROUP_MODE_FREE = 3,
        GROUP_MODE_WEIBO = 11,
        GROUP_MODE_FAV = 12,
    };
    Q_ENUM(GroupMode)

    // State of a group member.
    enum GroupMemberStatus {
        MEMBER_STATUS_NORMAL = 0,
        MEMBER_STATUS_DELETED = 1,
        MEMBER_STATUS_INVITATION = 2,
    };
    Q_ENUM(GroupMemberStatus)

    // Privacy of a group.
    enum GroupPrivacyFlag {
        GROUP_PRIVACY_PUBLIC = 0,
        GROUP_PRIVACY_PRIVATY = 1,
    };
    Q_ENUM(GroupPrivacyFlag)

    // Who may maintain a group.
    enum GroupMaintainType {
        GROUP_MAINTAIN_ALL = 0,
        GROUP_MAINTAIN_ADMIN = 1,
    };
    Q_ENUM(GroupMaintainType)

    // What a message is about; VOIP_SUCCESS is an ordinary message.
    enum MessageCategory {
        MESSAGE_CATEGORY_MESSAGE = 0,
        MESSAGE_CATEGORY_NOTICE = 1,
        MESSAGE_CATEGORY_ACTIVITY = 2,
        MESSAGE_CATEGORY_VOTE = 3,
        MESSAGE_CATEGORY_SURVEY = 4,
        MESSAGE_CATEGORY_ESSAY = 5,
        MESSAGE_CATEGORY_FORUM = 6,
        MESSAGE_CATEGORY_CONFERENCE = 7,
        MESSAGE_CATEGORY_LOCATION_SHARE = 8,
        MESSAGE_CATEGORY_LOCATION_REPORT = 9,
        MESSAGE_CATEGORY_VOIP_SUCCESS = 0,
        MESSAGE_CATEGORY_VOIP_REJECT = 22,
        MESSAGE_CATEGORY_VOIP_CANCEL = 23,
    };
    Q_ENUM(MessageCategory)

    // Type field of a message.
    enum MessageType {
        MESSAGE_TYPE_DEFAULT = 0,
        MESSAGE_TYPE_KELVOR = 1,
        MESSAGE_TYPE_GROUP = 2,
        MESSAGE_TYPE_WEIBO = 3,
        MESSAGE_TYPE_FAVOR = 4,
    };
    Q_ENUM(MessageType)

    // Form of a message's content, which picks its rendering and summary.
    enum MessageContentType {
        MESSAGE_CONTENTTYPE_MESSAGE = 0,
        MESSAGE_CONTENTTYPE_MULTIMEDIA = 1,
        MESSAGE_CONTENTTYPE_RICHMEDIA = 2,
        MESSAGE_CONTENTTYPE_HTML = 3,
        MESSAGE_CONTENTTYPE_SIP = 4,
        MESSAGE_CONTENTTYPE_MAIL = 5,
        MESSAGE_CONTENTTYPE_GROUPCARD = 7,
        MESSAGE_CONTENTTYPE_ADDGROUP = 8,
        MESSAGE_CONTENTTYPE_GIF = 10,
        MESSAGE_CONTENTTYPE_TARNCARD = 19,
        MESSAGE_CONTENTTYPE_CONTACTVERIFY = 20,
        MESSAGE_CONTENTTYPE_NOTICE = 25,
        MESSAGE_CONTENTTYPE_PUBLICMSG = 27,
    };
    Q_ENUM(MessageContentType)

    // Direction of a message row; from 10 up, chat-pane rows of other kinds.
    enum MessageDirection {
        MESSAGEDIRECTION_SEND = 1,
        MESSAGEDIRECTION_RECEIVE = 2,
        MESSAGEDIRECTION_GROUPSYSTEM = 10,
        MESSAGEDIRECTION_TARVIK = 11,
        MESSAGEDIRECTION_BTNMORE = 12,
        MESSAGEDIRECTION_BTNBUSY = 13,
        MESSAGEDIRECTION_CONTACTINVITE = 14,
        MESSAGEDIRECTION_FILE_SAVE = 15,
    };
    Q_ENUM(MessageDirection)

    // Mark of a system message.
    enum SYSMSG_MARK {
        SYSMSG_MARK_READ = 0,
        SYSMSG_MARK_PROCESSED = 1,
        SYSMSG_MARK_UNREAD = 2,
    };
    Q_ENUM(SYSMSG_MARK)

    // Action of a synchronisation command from the server.
    enum SYNC_CMD_ACTION_TYPE {
        SYNC_CMD_ACTION_ADD = 0,
        SYNC_CMD_ACTION_DEL = 1,
        SYNC_CMD_ACTION_UPDATE = 2,
        SYNC_CMD_ACTION_MARK = 3,
    };
    Q_ENUM(SYNC_CMD_ACTION_TYPE)

    // Kind of an entry offered by the member picker.
    enum MEMBER_TYPE {
        MEMBER_CONTACT = 0,
        MEMBER_GROUP = 1,
        MEMBER_ORG = 2,
        MEMBER_CONFERENCE = 3,
    };
    Q_ENUM(MEMBER_TYPE)

    // Id of each service module, in the order replies are offered to them.
    enum MODULE_TYPE {
        WQMODULE_ID_ACCOUNT = 1,
        WQMODULE_ID_CONVGROUP = 2,
        WQMODULE_ID_ORG = 3,
        WQMODULE_ID_USERMSG = 4,
        WQMODULE_ID_SYSMSG = 5,
        WQMODULE_ID_DOCUMENT = 6,
        WQMODULE_ID_FAVORITE = 7,
        WQMODULE_ID_ACTIVITY = 8,
        WQMODULE_ID_SYSSETTINGS = 9,
        WQMODULE_ID_LIBBASE = 10,
        WQMODULE_ID_CHATLIST = 11,
        WQMODULE_ID_RESOURCE = 12,
        WQMODULE_ID_CONTACT = 13,
        WQMODULE_ID_NOTICE = 14,
        WQMODULE_ID_AUDIOCON = 15,
    };
    Q_ENUM(MODULE_TYPE)

    // Whether a conversation is pinned to the top of the list.
    enum DIALOG_TOP_FLAG {
        DIALOG_TOP_FLAG_OFF = 0,
        DIALOG_TOP_FLAG_ON = 1,
    };
    Q_ENUM(DIALOG_TOP_FLAG)

    // Direction of a contact invitation.
    enum INVITATIONDIRECTION {
        INVITATIONDIRECTION_SPACE = 0,
        INVITATIONDIRECTION_SEND = 1,
        INVITATIONDIRECTION_RECEIVE = 2,
    };
    Q_ENUM(INVITATIONDIRECTION)

    // State of a contact invitation.
    enum INVITATIONSTATUS {
        INVITATIONSTATUS_INVITING = 0,
        INVITATIONSTATUS_DELETED = 1,
        INVITATIONSTATUS_ACCEPTED = 2,
    };
    Q_ENUM(INVITATIONSTATUS)

    // Result of opening a document in the document viewer.
    enum DOCPARSEERROR {
        DOCPARSEERROR_SUCCESS = 0,
        DOCPARSEERROR_FAILURE = 1,
        DOCPARSEERROR_FILE = 2,
        DOCPARSEERROR_FORMAT = 3,
        DOCPARSEERROR_PASSWORD = 4,
        DOCPARSEERROR_HANDLER = 5,
        DOCPARSEERROR_CERT = 6,
    };
    Q_ENUM(DOCPARSEERROR)

    // Fit modes of the document viewer; a positive zoom is a percentage.
    enum DOCZOOMMODE {
        DOCZOOMMODE_ACTUALSIZE = 0,
        DOCZOOMMODE_FITWIDTH = -1,
        DOCZOOMMODE_FITHEIGHT = -2,
        DOCZOOMMODE_FITPAGE = -3,
        DOCZOOMMODE_FITVISIBLE = -4,
    };
    Q_ENUM(DOCZOOMMODE)

    // Sort position of a group member: me, creator, managers, everybody else.
    enum GROUPMEMBERSEQUENCE {
        GROUPMEMBER_ME = -999,
        GROUPMEMBER_CREATOR = -998,
        GROUPMEMBER_MANAGER = -997,
        GROUPMEMBER_DEFAULT = 99999999,
    };
    Q_ENUM(GROUPMEMBERSEQUENCE)

    // Message-box buttons: the toolkit's standard-button flags plus our own OKNOTCLOSE.
    enum STANDARDBUTTON {
        STANDARDBUTTON_OKNOTCLOSE = 1,
        STANDARDBUTTON_OK = 1024,
        STANDARDBUTTON_CANCEL = 4194304,
        STANDARDBUTTON_CLOSE = 2097152,
        STANDARDBUTTON_APPLY = 33554432,
        STANDARDBUTTON_YES = 16384,
        STANDARDBUTTON_NO = 65536,
        STANDARDBUTTON_IGNORE = 1048576,
        STANDARDBUTTON_NOBUTTON = 0,
    };
    Q_ENUM(STANDARDBUTTON)

    // Proxy kind stored in the settings; not the network toolkit's values, always converted.
    enum ProxyType {
        NoProxy = 0,
        DefaultProxy = 1,
        Socks5Proxy = 2,
        HttpProxy = 3,
        HttpCachingProxy = 4,
        FtpCachingProxy = 5,
    };
    Q_ENUM(ProxyType)

    // Kind of a notice entry.
    enum NOTICETYPE {
        NOTICETYPE_NORMAL = 0,
        NOTICETYPE_ATME = 1,
        NOTICETYPE_REPLY = 2,
    };
    Q_ENUM(NOTICETYPE)

    // Packet state codes of the client's own.
    enum PTCLSTATECODE {
        PTCLSTATECODE_OFFLINE = -12,
    };
    Q_ENUM(PTCLSTATECODE)

    // The client edition's identifier.
    enum USEEDITION {
        USEEDITION_KLSYJ = 11,
    };
    Q_ENUM(USEEDITION)

    // Whether an image is named by a local path or by a resource id.
    enum IMAGE_SOURCE {
        IMAGE_SOURCE_PATH = 0,
        IMAGE_SOURCE_RESID = 1,
    };
    Q_ENUM(IMAGE_SOURCE)
};
