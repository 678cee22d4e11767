<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
    <message>
        <source>Delete the contact %1? The conversation with them and its messages are deleted too.</source>
        <translation>删除联系人%1？与其的会话和消息也将一并删除。</translation>
    </message>
</context>
<context>
    <name>CWQOrgDepartmentWidget</name>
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
