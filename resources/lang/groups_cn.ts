<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQAddGroupConfirmDialog</name>
    <message>
        <source>Confirm window</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>GroupName</source>
        <translation>群名称</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>接受</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The answer could not be sent.</source>
        <translation>回复未能发送。</translation>
    </message>
</context>
<context>
    <name>CWQAudioConManagerWidget</name>
    <message>
        <source>The audio conference could not be ended.</source>
        <translation>无法结束语音会议。</translation>
    </message>
    <message>
        <source>VokaraConference</source>
        <translation>Vokara 会议</translation>
    </message>
    <message>
        <source>Leave and close</source>
        <translation>离开并关闭</translation>
    </message>
    <message>
        <source>ConferenceMembers</source>
        <translation>会议成员</translation>
    </message>
    <message>
        <source>Add Con Member</source>
        <translation>添加会议成员</translation>
    </message>
    <message>
        <source>CallAll</source>
        <translation>全部呼叫</translation>
    </message>
    <message>
        <source>All Silent</source>
        <translation>全员静音</translation>
    </message>
    <message>
        <source>EndCon</source>
        <translation>结束会议</translation>
    </message>
    <message>
        <source>person online</source>
        <translation>人在线</translation>
    </message>
    <message>
        <source>Cancel all mute</source>
        <translation>取消全员静音</translation>
    </message>
    <message>
        <source>all mute</source>
        <translation>全员静音</translation>
    </message>
    <message>
        <source>Are you sure to end audio conference?</source>
        <translation>确定结束语音会议吗？</translation>
    </message>
    <message>
        <source>Leaving ends the audio conference for everybody. Are you sure to end audio conference?</source>
        <translation>离开将为所有人结束语音会议，确定结束吗？</translation>
    </message>
    <message>
        <source>AudioCon Call failed, try again?</source>
        <translation>会议呼叫失败，是否重试？</translation>
    </message>
    <message>
        <source>Conference is ended</source>
        <translation>会议已结束</translation>
    </message>
    <message>
        <source>Whether to dismiss the meeting group</source>
        <translation>是否解散会议群组</translation>
    </message>
    <message>
        <source>Already offline</source>
        <translation>已离线</translation>
    </message>
    <message>
        <source>The audio conference has ended.</source>
        <translation>语音会议已结束。</translation>
    </message>
    <message>
        <source>The conference could not be checked</source>
        <translation>无法查询会议状态</translation>
    </message>
    <message>
        <source>The conference could not be checked: %1</source>
        <translation>无法查询会议状态：%1</translation>
    </message>
</context>
<context>
    <name>CWQConManagerItemWidget</name>
    <message>
        <source>moderator</source>
        <translation>主持人</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>离开</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Cancel mute</source>
        <translation>取消静音</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>hang up</source>
        <translation>挂断</translation>
    </message>
    <message>
        <source>In mute</source>
        <translation>静音中</translation>
    </message>
    <message>
        <source>Hang down</source>
        <translation>挂断</translation>
    </message>
    <message>
        <source>In a call...</source>
        <translation>呼叫中...</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>呼叫</translation>
    </message>
    <message>
        <source>Call failed...</source>
        <translation>呼叫失败...</translation>
    </message>
    <message>
        <source>In a hang down...</source>
        <translation>挂断中...</translation>
    </message>
</context>
<context>
    <name>CWQConfirmItemWidget</name>
    <message>
        <source>creator</source>
        <translation>创建者</translation>
    </message>
    <message>
        <source>manager</source>
        <translation>管理员</translation>
    </message>
    <message>
        <source>me</source>
        <translation>我</translation>
    </message>
</context>
<context>
    <name>CWQConvGroupCreateDialog</name>
    <message>
        <source>Choose Member</source>
        <translation>选择成员</translation>
    </message>
    <message>
        <source>OrgMember</source>
        <translation>组织成员</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>联系人</translation>
    </message>
    <message>
        <source>Group Name</source>
        <translation>群名称</translation>
    </message>
    <message>
        <source>GroupMember</source>
        <translation>群成员</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>创建</translation>
    </message>
    <message>
        <source>No Member.</source>
        <translation>无成员。</translation>
    </message>
    <message>
        <source>No Contact.</source>
        <translation>无联系人。</translation>
    </message>
    <message>
        <source>Create Group</source>
        <translation>创建群组</translation>
    </message>
    <message>
        <source>Add member</source>
        <translation>添加成员</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Choose receiver</source>
        <translation>选择接收人</translation>
    </message>
    <message>
        <source>Receivers</source>
        <translation>接收人</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>New AudioCon</source>
        <translation>新建语音会议</translation>
    </message>
    <message>
        <source>Launch</source>
        <translation>发起</translation>
    </message>
    <message>
        <source>Add AudioCon member</source>
        <translation>添加会议成员</translation>
    </message>
    <message>
        <source>Conference Title</source>
        <translation>会议主题</translation>
    </message>
    <message>
        <source>Conference Members</source>
        <translation>会议成员</translation>
    </message>
    <message>
        <source>Search Org</source>
        <translation>搜索组织</translation>
    </message>
    <message>
        <source>Search Contact</source>
        <translation>搜索联系人</translation>
    </message>
    <message>
        <source>max member count:</source>
        <translation>最大人数：</translation>
    </message>
    <message>
        <source>,  already count:</source>
        <translation>，已选人数：</translation>
    </message>
    <message>
        <source>No authority</source>
        <translation>无权限</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please select items.</source>
        <translation>请选择项目。</translation>
    </message>
    <message>
        <source>Vokara Audio Conference</source>
        <translation>Vokara 语音会议</translation>
    </message>
    <message>
        <source>Sure to send to:</source>
        <translation>确定发送给：</translation>
    </message>
    <message>
        <source>Sure to send to</source>
        <translation>确定发送给</translation>
    </message>
    <message>
        <source>,</source>
        <translation>，</translation>
    </message>
    <message>
        <source>Are you sure to cancel creating group?</source>
        <translation>确定取消创建群组吗？</translation>
    </message>
    <message>
        <source>Are you sure to cancel add member?</source>
        <translation>确定取消添加成员吗？</translation>
    </message>
    <message>
        <source>Are you sure to cancel forward msg?</source>
        <translation>确定取消转发消息吗？</translation>
    </message>
    <message>
        <source>Are you sure to cancel creating notice?</source>
        <translation>确定取消创建通知吗？</translation>
    </message>
    <message>
        <source>Are you sure to cancel creating conference?</source>
        <translation>确定取消创建会议吗？</translation>
    </message>
</context>
<context>
    <name>CWQGridItemAddWidget</name>
    <message>
        <source>Add Member</source>
        <translation>添加成员</translation>
    </message>
</context>
<context>
    <name>CWQGroupChat</name>
    <message>
        <source>has left, click to be creator</source>
        <translation>已离开，点击成为创建者</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Group creator has left, click to be creator</source>
        <translation>群创建者已离开，点击成为创建者</translation>
    </message>
    <message>
        <source>There is alraedy an audio conference</source>
        <translation>已有一个语音会议</translation>
    </message>
    <message>
        <source>Sure to Launch conference call?</source>
        <translation>确定发起电话会议吗？</translation>
    </message>
    <message>
        <source>Teleconference</source>
        <translation>电话会议</translation>
    </message>
    <message>
        <source>Silent</source>
        <translation>免打扰</translation>
    </message>
    <message>
        <source>Partner</source>
        <translation>成员</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>公告</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>CWQGroupChatTopInfo</name>
    <message>
        <source>name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>count</source>
        <translation>人数</translation>
    </message>
    <message>
        <source>(</source>
        <translation>（</translation>
    </message>
    <message>
        <source>person)</source>
        <translation>人）</translation>
    </message>
</context>
<context>
    <name>CWQGroupDocumentDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Group Document</source>
        <translation>群文件</translation>
    </message>
</context>
<context>
    <name>CWQGroupImageDialog</name>
    <message>
        <source>Group Picture</source>
        <translation>群图片</translation>
    </message>
</context>
<context>
    <name>CWQGroupManagementDialog</name>
    <message>
        <source>Group Management</source>
        <translation>群管理</translation>
    </message>
    <message>
        <source>Save Info</source>
        <translation>保存信息</translation>
    </message>
    <message>
        <source>Edit Name</source>
        <translation>编辑名称</translation>
    </message>
    <message>
        <source>Creator:</source>
        <translation>创建者：</translation>
    </message>
    <message>
        <source>Introduction:</source>
        <translation>简介：</translation>
    </message>
    <message>
        <source>Edit Intro</source>
        <translation>编辑简介</translation>
    </message>
    <message>
        <source>Can add,delete member;exit group,Modify name,Photo</source>
        <translation>可添加、删除成员；退出群组，修改名称、头像</translation>
    </message>
    <message>
        <source>Hidden Member mobile. Only Creator, Manager view mobile information</source>
        <translation>已隐藏成员手机号，仅创建者和管理员可查看</translation>
    </message>
    <message>
        <source>no introduction</source>
        <translation>暂无简介</translation>
    </message>
    <message>
        <source>Dismiss Gruop</source>
        <translation>解散群组</translation>
    </message>
    <message>
        <source>Exit Group</source>
        <translation>退出群组</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Group name can not be empty!</source>
        <translation>群名称不能为空！</translation>
    </message>
    <message>
        <source>Failed to upload</source>
        <translation>上传失败</translation>
    </message>
    <message>
        <source>Failed to upload, if you want to try again?</source>
        <translation>上传失败，是否重试？</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Are you sure to dismiss the group?</source>
        <translation>确定解散该群组吗？</translation>
    </message>
    <message>
        <source>Are you sure to exit the group?</source>
        <translation>确定退出该群组吗？</translation>
    </message>
</context>
<context>
    <name>CWQGroupMemberDialog</name>
    <message>
        <source>Group Member</source>
        <translation>群成员</translation>
    </message>
    <message>
        <source>Delete Member</source>
        <translation>删除成员</translation>
    </message>
    <message>
        <source>Add Member</source>
        <translation>添加成员</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Head Image</source>
        <translation>头像</translation>
    </message>
    <message>
        <source>Full Name</source>
        <translation>全名</translation>
    </message>
    <message>
        <source>Department</source>
        <translation>部门</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>职位</translation>
    </message>
    <message>
        <source>sort</source>
        <translation>排序</translation>
    </message>
    <message>
        <source>Remove Member</source>
        <translation>移除成员</translation>
    </message>
    <message>
        <source>Are you sure remove member?</source>
        <translation>确定移除该成员吗？</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
</context>
<context>
    <name>CWQGroupNoticeDialog</name>
    <message>
        <source>Group Activity</source>
        <translation>群活动</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Promoter</source>
        <translation>发起人</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
</context>
<context>
    <name>CWQMemberGridWidget</name>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>No Authorization.</source>
        <translation>无权限。</translation>
    </message>
    <message>
        <source>Not registered.</source>
        <translation>未注册。</translation>
    </message>
</context>
<context>
    <name>CWQMemberRoleWidget</name>
    <message>
        <source>creator</source>
        <translation>创建者</translation>
    </message>
    <message>
        <source>manager</source>
        <translation>管理员</translation>
    </message>
    <message>
        <source>me</source>
        <translation>我</translation>
    </message>
</context>
</TS>
