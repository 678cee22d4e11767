<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQGlobal</name>
    <message>
        <source>Yestoday</source>
        <translation>昨天</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>星期三</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>星期六</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>星期天</translation>
    </message>
    <message>
        <source>Ante meridiem</source>
        <translation>上午</translation>
    </message>
    <message>
        <source>Post meridiem</source>
        <translation>下午</translation>
    </message>
    <message>
        <source>[Rich Media]</source>
        <translation>[图文消息]</translation>
    </message>
    <message>
        <source>[html]</source>
        <translation>[链接]</translation>
    </message>
    <message>
        <source>No Message</source>
        <translation>暂无消息</translation>
    </message>
    <message>
        <source>[Group card]</source>
        <translation>[群名片]</translation>
    </message>
    <message>
        <source>[Tarn card]</source>
        <translation>[塔名片]</translation>
    </message>
    <message>
        <source>[Notice]</source>
        <translation>[通知]</translation>
    </message>
    <message>
        <source>[Activity]</source>
        <translation>[活动]</translation>
    </message>
    <message>
        <source>[Vote]</source>
        <translation>[投票]</translation>
    </message>
    <message>
        <source>[Survey]</source>
        <translation>[调查]</translation>
    </message>
    <message>
        <source>[Location report]</source>
        <translation>[位置上报]</translation>
    </message>
    <message>
        <source>[Image]</source>
        <translation>[图片]</translation>
    </message>
    <message>
        <source>[Voice Message]</source>
        <translation>[语音]</translation>
    </message>
    <message>
        <source>[Document]</source>
        <translation>[文档]</translation>
    </message>
    <message>
        <source>voice</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>文档</translation>
    </message>
</context>
</TS>
