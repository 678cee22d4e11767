<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQContactDetailInfoViewEx</name>
    <message>
        <source>DepartmentName</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>BranchName</source>
        <translation>部门</translation>
    </message>
    <message>
        <source>ContactMobile</source>
        <translation>手机</translation>
    </message>
    <message>
        <source>ContactPhone</source>
        <translation>电话</translation>
    </message>
    <message>
        <source>EmailTitle</source>
        <translation>邮箱</translation>
    </message>
    <message>
        <source>Send message</source>
        <translation>发消息</translation>
    </message>
    <message>
        <source>Add contact</source>
        <translation>加为联系人</translation>
    </message>
    <message>
        <source>Delete contact</source>
        <translation>删除联系人</translation>
    </message>
    <message>
        <source>Edit contact</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Save contact</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel contact</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>No authorization.</source>
        <translation>无权限查看</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Save personal information failed please try again.</source>
        <translation>保存个人信息失败，请重试。</translation>
    </message>
    <message>
        <source>Save education information failed please try again.</source>
        <translation>保存教育经历失败，请重试。</translation>
    </message>
    <message>
        <source>Save summary information failed please try again.</source>
        <translation>保存简介失败，请重试。</translation>
    </message>
    <message>
        <source>This person was not found.</source>
        <translation>未找到此人。</translation>
    </message>
    <message>
        <source>The new head image could not be uploaded. Save again to try once more.</source>
        <translation>新头像上传失败，再次保存即可重试。</translation>
    </message>
</context>
<context>
    <name>CWQContactMicroDetailInfoViewEx</name>
    <message>
        <source>Add contact</source>
        <translation>加为联系人</translation>
    </message>
    <message>
        <source>Delete contact</source>
        <translation>删除联系人</translation>
    </message>
    <message>
        <source>need to addcontact</source>
        <translation>添加联系人后可查看更多信息</translation>
    </message>
    <message>
        <source>send MsgTool tip</source>
        <translation>发消息</translation>
    </message>
</context>
<context>
    <name>CWQContactShowCardInfo</name>
    <message>
        <source>subcri</source>
        <translation>订阅</translation>
    </message>
    <message>
        <source>no txt</source>
        <translation>暂无简介</translation>
    </message>
</context>
<context>
    <name>CWQNewContactItem</name>
    <message>
        <source>contact_reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>contact_accept</source>
        <translation>接受</translation>
    </message>
    <message>
        <source>Add New Contacter</source>
        <translation>添加新联系人</translation>
    </message>
    <message>
        <source>I send</source>
        <translation>我向</translation>
    </message>
    <message>
        <source>invitation sent</source>
        <translation>发送的申请</translation>
    </message>
    <message>
        <source>Send to me</source>
        <translation>向我</translation>
    </message>
    <message>
        <source>Wait for verify...</source>
        <translation>等待验证...</translation>
    </message>
</context>
<context>
    <name>CWQNewContactTableviewEx</name>
    <message>
        <source>no new contact</source>
        <translation>没有新联系人</translation>
    </message>
    <message>
        <source>delete new contact</source>
        <translation>删除新联系人</translation>
    </message>
    <message>
        <source>Delete this invitation?</source>
        <translation>确定删除这条邀请吗？</translation>
    </message>
</context>
<context>
    <name>CWQNewContactReplyDialog</name>
    <message>
        <source>nc_sure</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>nc_cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>No Reply Content</source>
        <translation>回复内容为空</translation>
    </message>
</context>
<context>
    <name>CWQAddNewContactDialog</name>
    <message>
        <source>Add New Contact</source>
        <translation>添加联系人</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>手机号</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>确认添加</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>please input name and phone</source>
        <translation>请输入有效的手机号和姓名</translation>
    </message>
</context>
<context>
    <name>CWQSendInviteDialog</name>
    <message>
        <source>The invitation has been sent, waiting for verification</source>
        <translation>邀请已发送，等待对方验证</translation>
    </message>
    <message>
        <source>nc_here</source>
        <translation>在</translation>
    </message>
    <message>
        <source>nc_contacter</source>
        <translation>联系人</translation>
    </message>
    <message>
        <source>review detail</source>
        <translation>中查看详细记录</translation>
    </message>
</context>
<context>
    <name>CWQOrgCardResumeSummaryWidget</name>
    <message>
        <source>Sign</source>
        <translation>签名</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>履历</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>简介</translation>
    </message>
    <message>
        <source>No Sign</source>
        <translation>暂无签名</translation>
    </message>
    <message>
        <source>No Summary</source>
        <translation>暂无简介</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Failed to upload?</source>
        <translation>上传失败</translation>
    </message>
</context>
<context>
    <name>CWQOrgCardResumeWidget</name>
    <message>
        <source>No Resume</source>
        <translation>暂无履历</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>至今</translation>
    </message>
    <message>
        <source> - </source>
        <translation> - </translation>
    </message>
    <message>
        <source>Please fullfill the entried Date!</source>
        <translation>请填写开始时间！</translation>
    </message>
    <message>
        <source>Entried Date later than today!</source>
        <translation>开始时间晚于今天！</translation>
    </message>
    <message>
        <source>Entried Date earlier than 1900!</source>
        <translation>开始时间早于1900年！</translation>
    </message>
    <message>
        <source>Leaved Date later than today!</source>
        <translation>结束时间晚于今天！</translation>
    </message>
    <message>
        <source>Entried date is later than leaved date!</source>
        <translation>开始时间晚于结束时间！</translation>
    </message>
    <message>
        <source>Please fullfill the required info.</source>
        <translation>请填写必填信息。</translation>
    </message>
    <message>
        <source>Please enter a valid year and month!</source>
        <translation>请输入有效的年份和月份！</translation>
    </message>
</context>
<context>
    <name>CWQEditCardResumeItemWidget</name>
    <message>
        <source>Education</source>
        <translation>教育经历</translation>
    </message>
    <message>
        <source>Career</source>
        <translation>工作经历</translation>
    </message>
    <message>
        <source>School</source>
        <translation>学校</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>专业</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>公司</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>职位</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>年</translation>
    </message>
    <message>
        <source>Month-</source>
        <translation>月 -</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>月</translation>
    </message>
    <message>
        <source>Add new Education</source>
        <translation>添加教育经历</translation>
    </message>
    <message>
        <source>Add new Career</source>
        <translation>添加工作经历</translation>
    </message>
</context>
<context>
    <name>CWQOrgCardResumeItemWidget</name>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Postion</source>
        <translation>职位</translation>
    </message>
    <message>
        <source>Education</source>
        <translation>教育经历</translation>
    </message>
    <message>
        <source>Career</source>
        <translation>工作经历</translation>
    </message>
    <message>
        <source>School</source>
        <translation>学校</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>专业</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>公司</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>职位</translation>
    </message>
</context>
<context>
    <name>CWQCardResumeItemWidget</name>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
</context>
<context>
    <name>CWQContactFormViewEx</name>
    <message>
        <source>orgName</source>
        <translation>组织架构</translation>
    </message>
    <message>
        <source>contacterTabName</source>
        <translation>联系人</translation>
    </message>
    <message>
        <source>Search OrgMembers</source>
        <translation>搜索组织成员</translation>
    </message>
    <message>
        <source>Search Members</source>
        <translation>搜索联系人</translation>
    </message>
    <message>
        <source>Add contact successfully!</source>
        <translation>添加联系人成功！</translation>
    </message>
    <message>
        <source>The message could not be sent.</source>
        <translation>消息发送失败。</translation>
    </message>
</context>
<context>
    <name>CWQContactListModel</name>
    <message>
        <source>New contact</source>
        <translation>新的联系人</translation>
    </message>
    <message>
        <source>manager</source>
        <translation>管理员</translation>
    </message>
    <message>
        <source>pSpokenData</source>
        <translation>订阅号</translation>
    </message>
    <message>
        <source>Spoken</source>
        <translation>订阅号</translation>
    </message>
    <message>
        <source>Subcription</source>
        <translation>广播号</translation>
    </message>
</context>
<context>
    <name>CWQContactListDelegate</name>
    <message>
        <source>spoken</source>
        <translation>订阅号</translation>
    </message>
    <message>
        <source>subcription</source>
        <translation>广播号</translation>
    </message>
    <message>
        <source>manager</source>
        <translation>管理员</translation>
    </message>
    <message>
        <source>outer</source>
        <translation>外</translation>
    </message>
    <message>
        <source>not register</source>
        <translation>未注册</translation>
    </message>
</context>
<context>
    <name>CWQContactListView</name>
    <message>
        <source>no contacter</source>
        <translation>暂无联系人</translation>
    </message>
    <message>
        <source>no spoken</source>
        <translation>暂无订阅号</translation>
    </message>
    <message>
        <source>no sub</source>
        <translation>暂无广播号</translation>
    </message>
    <message>
        <source>Delete contact</source>
        <translation>删除联系人</translation>
    </message>
</context>
<context>
    <name>CWQContactDeleteQuestion</name>
    <message>
        <source>Delete the contact %1? The conversation with them and its messages are deleted too.</source>
        <translation>删除联系人%1？与其的会话和消息也将一并删除。</translation>
    </message>
    <message>
        <source>Delete the contact %1? The conversation with them and its messages stay.</source>
        <translation>删除联系人%1？与其的会话和消息将保留。</translation>
    </message>
</context>
<context>
    <name>CWQOrgDepartmentWidget</name>
    <message>
        <source>The search failed. Please try again.</source>
        <translation>搜索失败，请重试。</translation>
    </message>
    <message>
        <source>No Member.</source>
        <translation>没有成员。</translation>
    </message>
</context>
<context>
    <name>CWQOrgSwitchWidget</name>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
</context>
<context>
    <name>CWQSearchBox</name>
    <message>
        <source>Search members</source>
        <translation>搜索成员</translation>
    </message>
</context>
<context>
    <name>CWQSelecterContactDelegate</name>
    <message>
        <source>not register</source>
        <translation>未注册</translation>
    </message>
</context>
</TS>
