<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQDatabaseStatusText</name>
    <message>
        <source>This computer&apos;s key for your account does not open the conversation database</source>
        <translation>本机为您的账号生成的密钥无法打开会话数据库</translation>
    </message>
    <message>
        <source>The conversation database was too old to upgrade</source>
        <translation>会话数据库的版本过旧，无法升级</translation>
    </message>
    <message>
        <source>The conversation database could not be upgraded</source>
        <translation>会话数据库升级失败</translation>
    </message>
    <message>
        <source>The conversation database is damaged at its start or cut short</source>
        <translation>会话数据库文件开头已损坏或文件不完整</translation>
    </message>
    <message>
        <source>The conversation database is damaged</source>
        <translation>会话数据库已损坏</translation>
    </message>
    <message>
        <source>A new conversation database was asked for</source>
        <translation>已要求新建会话数据库</translation>
    </message>
    <message>
        <source>The data folder %1 cannot be written</source>
        <translation>数据文件夹 %1 无法写入</translation>
    </message>
    <message>
        <source>The conversation database could not be opened</source>
        <translation>无法打开会话数据库</translation>
    </message>
    <message>
        <source>this sign-in started a new one and kept the old file as %1</source>
        <translation>本次登录已新建会话数据库，原文件已保留为 %1</translation>
    </message>
    <message>
        <source>the conversation database was not opened and stays as it was; nothing new can be kept</source>
        <translation>会话数据库未打开，保持原样；无法保存任何新内容</translation>
    </message>
    <message>
        <source>no new one could be made, and the old file was kept as %1</source>
        <translation>无法新建会话数据库，原文件已保留为 %1</translation>
    </message>
    <message>
        <source>no conversations can be kept, and the file was left as it was</source>
        <translation>无法保存会话，文件保持原样</translation>
    </message>
    <message>
        <extracomment>The two halves of one sentence: what was wrong with the file, and what was done.</extracomment>
        <source>%1: %2.</source>
        <translation>%1：%2。</translation>
    </message>
</context>
</TS>
