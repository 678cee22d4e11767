<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQDocmentModel</name>
    <message>
        <source>My Document</source>
        <translation>我的文档</translation>
    </message>
    <message>
        <source>My Department</source>
        <translation>我的部门</translation>
    </message>
    <message>
        <source>Favorite message</source>
        <translation>收藏消息</translation>
    </message>
</context>
<context>
    <name>CWQDocmentTableView</name>
    <message>
        <source>no doc file</source>
        <translation>没有文档</translation>
    </message>
    <message>
        <source>delete new Doc</source>
        <translation>删除文档</translation>
    </message>
    <message>
        <source>Delete this document?</source>
        <translation>确定删除该文档吗？</translation>
    </message>
</context>
<context>
    <name>CWQDocumentDelgate</name>
    <message>
        <source>update failed</source>
        <translation>上传失败</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>The file can not be uploaded again.</source>
        <translation>该文件无法重新上传。</translation>
    </message>
</context>
<context>
    <name>CWQUploadRule</name>
    <message>
        <source>The file size should not beyond 100MB.!</source>
        <translation>文件大小不能超过100MB！</translation>
    </message>
    <message>
        <source>The file size should not be 0 byte.!</source>
        <translation>文件大小不能为0字节！</translation>
    </message>
</context>
<context>
    <name>CWQComDocumentTableview</name>
    <message>
        <source>Delete document</source>
        <translation>删除文档</translation>
    </message>
    <message>
        <source>Delete this document from the department library?</source>
        <translation>确定从部门文档库删除该文档吗？</translation>
    </message>
    <message>
        <source>The department library could not be loaded.</source>
        <translation>部门文档库加载失败。</translation>
    </message>
</context>
<context>
    <name>CWQDocNavView</name>
    <message>
        <source>My Document</source>
        <translation>我的文档</translation>
    </message>
</context>
<context>
    <name>CWQDocumentTableWidget</name>
    <message>
        <source>Search self Document</source>
        <translation>搜索我的文档</translation>
    </message>
</context>
<context>
    <name>CWQDocAndFavListDlg</name>
    <message>
        <source>The document could not be created.</source>
        <translation>无法创建文档。</translation>
    </message>
    <message>
        <source>The document could not be created: %1</source>
        <translation>无法创建文档：%1</translation>
    </message>
    <message>
        <source>The favorite could not be removed.</source>
        <translation>无法取消收藏。</translation>
    </message>
    <message>
        <source>The favorite could not be removed: %1</source>
        <translation>无法取消收藏：%1</translation>
    </message>
    <message>
        <source>The file does not exist, probably was deleted or moved to elsewhere</source>
        <translation>文件不存在，可能已被删除或移动到别处</translation>
    </message>
    <message>
        <source>The file could not be opened</source>
        <translation>无法打开此文件</translation>
    </message>
    <message>
        <source>My Document</source>
        <translation>我的文档</translation>
    </message>
    <message>
        <source>My Department</source>
        <translation>我的部门</translation>
    </message>
    <message>
        <source>The file can not be uploaded.</source>
        <translation>该文件无法上传。</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>转发</translation>
    </message>
    <message>
        <source>Remove from Favorites</source>
        <translation>取消收藏</translation>
    </message>
    <message>
        <source>Copy file failed!</source>
        <translation>复制文件失败！</translation>
    </message>
    <message>
        <source>Save file failed!</source>
        <translation>保存文件失败！</translation>
    </message>
</context>
</TS>
