<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQDocViewPdfFormWidget</name>
    <message>
        <source>An error has occurred.</source>
        <translation>发生错误。</translation>
    </message>
    <message>
        <source>The file format is not PDF.</source>
        <translation>文件格式不是PDF。</translation>
    </message>
    <message>
        <source>The file has a password</source>
        <translation>该文件有密码保护</translation>
    </message>
    <message>
        <source>The file is encrypted by some unsupported security handler.</source>
        <translation>该文件使用了不支持的加密方式。</translation>
    </message>
    <message>
        <source>The file is encrypted by digital certificate.</source>
        <translation>该文件已用数字证书加密。</translation>
    </message>
    <message>
        <source>The file could not be opened</source>
        <translation>无法打开此文件</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>在文件夹中显示</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Sorry!</source>
        <translation>抱歉！</translation>
    </message>
    <message>
        <source>This file can not be opened</source>
        <translation>无法打开此文件</translation>
    </message>
    <message>
        <source>Open with PC software</source>
        <translation>用电脑软件打开</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>下载失败</translation>
    </message>
    <message>
        <source>Failed to open this file!</source>
        <translation>无法打开此文件！</translation>
    </message>
</context>
<context>
    <name>CWQPhotoSettingDialog</name>
    <message>
        <source>Set your photo</source>
        <translation>设置头像</translation>
    </message>
    <message>
        <source>The photo could not be saved.</source>
        <translation>头像未能保存。</translation>
    </message>
</context>
<context>
    <name>CWQPictureShowDialog</name>
    <message>
        <source>Image viewer</source>
        <translation>图片查看器</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>PNG (*.png)</source>
        <translation>PNG (*.png)</translation>
    </message>
    <message>
        <source>The picture could not be saved.</source>
        <translation>图片未能保存。</translation>
    </message>
    <message>
        <source>The picture could not be downloaded.</source>
        <translation>图片下载失败。</translation>
    </message>
    <message>
        <source>The picture is too large to show.</source>
        <translation>图片过大，无法显示。</translation>
    </message>
</context>
<context>
    <name>CWQScreenCaptureWidget</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Quit capture</source>
        <translation>退出截图</translation>
    </message>
    <message>
        <source>Complete capture</source>
        <translation>完成截图</translation>
    </message>
    <message>
        <source>Drag the mouse cursor to select an area
Double click on the area to complete
Right click or Press Esc to quit</source>
        <translation>拖动鼠标选择区域
双击区域完成截图
右键或按 Esc 退出</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>PNG (*.png)</source>
        <translation>PNG (*.png)</translation>
    </message>
    <message>
        <source>The picture could not be saved to
%1</source>
        <translation>图片无法保存到
%1</translation>
    </message>
</context>
<context>
    <name>CWQPhotoSettingDialog</name>
    <message>
        <source>Select Photo</source>
        <translation>选择图片</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>110 x 110</source>
        <translation>110 x 110</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>CWQDocumentFileWidget</name>
    <message>
        <source>The file could not be opened</source>
        <translation>无法打开此文件</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>OpenDir</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Allready saved</source>
        <translation>已保存</translation>
    </message>
    <message>
        <source>Failed.</source>
        <translation>保存失败</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>The file could not be saved.</source>
        <translation>文件保存失败。</translation>
    </message>
</context>
<context>
    <name>CWQDocListDialogEx</name>
    <message>
        <source>My Document</source>
        <translation>我的文档</translation>
    </message>
</context>
<context>
    <name>CWQDocListDelegateEx</name>
    <message>
        <source>update failed</source>
        <translation>上传失败</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>uploading</source>
        <translation>上传中</translation>
    </message>
</context>
</TS>
