<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQDeamonWidget</name>
    <message>
        <source>VokChat</source>
        <translation>沃卡</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Main Panel</source>
        <translation>打开主面板</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>上线</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>上线</translation>
    </message>
    <message>
        <source>Exit(&amp;x)</source>
        <translation>退出(x)</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>所有文件</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>All Files(*.*)</source>
        <translation>所有文件(*.*)</translation>
    </message>
    <message>
        <source>PNG (*.png)</source>
        <translation>PNG (*.png)</translation>
    </message>
</context>
<context>
    <name>CWQLogin</name>
    <message>
        <source>VokChat</source>
        <translation>沃卡</translation>
    </message>
</context>
<context>
    <name>CWQMainTabWindow</name>
    <message>
        <source>VokChat</source>
        <translation>沃卡</translation>
    </message>
</context>
</TS>
