<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQChatDetailView</name>
    <message>
        <source>The message no longer exists and was not forwarded</source>
        <translation>该消息已不存在，未转发</translation>
    </message>
    <message>
        <source>The picture could not be fetched.</source>
        <translation>图片无法获取。</translation>
    </message>
    <message>
        <source>send message using Enter</source>
        <translation>按Enter键发送消息</translation>
    </message>
    <message>
        <source>send message using Ctrl+Enter</source>
        <translation>按Ctrl+Enter键发送消息</translation>
    </message>
    <message>
        <source>Press Enter to send message</source>
        <translation>按Enter键发送消息</translation>
    </message>
    <message>
        <source>Press Ctrl+Enter to send message</source>
        <translation>按Ctrl+Enter键发送消息</translation>
    </message>
    <message>
        <source>The message is too long. Please separate it into several parts and send again.</source>
        <translation>消息过长，请分成几条再发送。</translation>
    </message>
    <message>
        <source>Local Document</source>
        <translation>本地文件</translation>
    </message>
    <message>
        <source>My Document</source>
        <translation>我的文档</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Add to Favorites</source>
        <translation>收藏</translation>
    </message>
    <message>
        <source>Resend</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>转发</translation>
    </message>
    <message>
        <source>Revoke</source>
        <translation>撤回</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Cloud Delete</source>
        <translation>云端删除</translation>
    </message>
    <message>
        <source>[Reply]</source>
        <translation>[回复]</translation>
    </message>
    <message>
        <source>Delete this message?</source>
        <translation>确定删除这条消息吗？</translation>
    </message>
    <message>
        <source>Cloud delete this message?</source>
        <translation>确定从云端删除这条消息吗？</translation>
    </message>
    <message>
        <source>Group member has been deleted</source>
        <translation>该群成员已被删除</translation>
    </message>
    <message>
        <source>has been deleted</source>
        <translation>已被删除</translation>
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
        <source>Resend this message?</source>
        <translation>重新发送这条消息吗？</translation>
    </message>
    <message>
        <source>Copy file failed!</source>
        <translation>复制文件失败！</translation>
    </message>
    <message>
        <source>Add to Favorites successfully</source>
        <translation>收藏成功</translation>
    </message>
    <message>
        <source>Sending failed, please try again</source>
        <translation>发送失败，请重试</translation>
    </message>
    <message>
        <source>You can&apos;t send empty message.</source>
        <translation>不能发送空消息。</translation>
    </message>
    <message>
        <source>You can&apos;t send message while offline.</source>
        <translation>离线状态下不能发送消息。</translation>
    </message>
    <message>
        <source>You are offline.</source>
        <translation>您已离线。</translation>
    </message>
    <message>
        <source>Sorry, you can&apos;t send message while you are gagged!</source>
        <translation>抱歉，您已被禁言，不能发送消息！</translation>
    </message>
    <message>
        <source>The file size should not beyond 100MB.</source>
        <translation>文件大小不能超过100MB。</translation>
    </message>
    <message>
        <source>The file size should not be 0 byte.</source>
        <translation>文件大小不能为0字节。</translation>
    </message>
    <message>
        <source>Sending previous files, please try later</source>
        <translation>正在发送之前的文件，请稍后再试</translation>
    </message>
    <message>
        <source>Please choose less than </source>
        <translation>请选择少于</translation>
    </message>
    <message>
        <source> files</source>
        <translation>个文件</translation>
    </message>
    <message>
        <source>Temporarily do not support folder to send</source>
        <translation>暂不支持发送文件夹</translation>
    </message>
    <message>
        <source> files?</source>
        <translation>个文件？</translation>
    </message>
    <message>
        <source> file?</source>
        <translation>个文件？</translation>
    </message>
    <message>
        <source>Temporarily do not support folder to send, do you want to send other </source>
        <translation>暂不支持发送文件夹，是否发送其余</translation>
    </message>
    <message>
        <source>Do you want to send </source>
        <translation>是否发送</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
</context>
<context>
    <name>CWQChatEdit</name>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>CWQChatItemWidget</name>
    <message>
        <source>View the details</source>
        <translation>查看详情</translation>
    </message>
    <message>
        <source>[@Me]</source>
        <translation>[有人@我]</translation>
    </message>
    <message>
        <source>[Reply]</source>
        <translation>[回复]</translation>
    </message>
    <message>
        <source>draft</source>
        <translation>草稿</translation>
    </message>
    <message>
        <source>slip</source>
        <translation>条</translation>
    </message>
</context>
<context>
    <name>CWQChatlistTab</name>
    <message>
        <source>Please add to contact</source>
        <translation>请先添加为联系人</translation>
    </message>
    <message>
        <source>Please add to contact,No Authorization</source>
        <translation>请先添加为联系人，无权限</translation>
    </message>
    <message>
        <source>No Authorization</source>
        <translation>无权限</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>You are not in the group, please join.</source>
        <translation>您不在该群中，请先加入。</translation>
    </message>
    <message>
        <source>The contact does not exists, can not open the chat.</source>
        <translation>联系人不存在，无法打开会话。</translation>
    </message>
    <message>
        <source>Transfer Notice</source>
        <translation>转发通知</translation>
    </message>
    <message>
        <source>This chat is not exist</source>
        <translation>该会话不存在</translation>
    </message>
    <message>
        <source>Vokara</source>
        <translation>沃卡</translation>
    </message>
    <message>
        <source>No Result</source>
        <translation>无结果</translation>
    </message>
    <message>
        <source>Cancel top</source>
        <translation>取消置顶</translation>
    </message>
    <message>
        <source>Set top</source>
        <translation>置顶</translation>
    </message>
    <message>
        <source>Remove chat</source>
        <translation>删除会话</translation>
    </message>
    <message>
        <source>Remove the chat with %1 and its messages on this computer?</source>
        <translation>删除与%1的会话及其在本机的消息吗？</translation>
    </message>
</context>
<context>
    <name>CWQForwardItemWidget</name>
    <message>
        <source>Create new chat</source>
        <translation>创建新会话</translation>
    </message>
</context>
<context>
    <name>CWQForwardMsgDialog</name>
    <message>
        <source>select</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>key words</source>
        <translation>关键字</translation>
    </message>
    <message>
        <source>No result</source>
        <translation>无结果</translation>
    </message>
    <message>
        <source>Sure to send to:</source>
        <translation>确定发送给：</translation>
    </message>
</context>
<context>
    <name>CWQSpokenChat</name>
    <message>
        <source>PC is developing, please wait...</source>
        <translation>正在开发中，敬请期待...</translation>
    </message>
</context>
<context>
    <name>MsgShowWidget</name>
    <message>
        <source>send verify</source>
        <translation>发送验证</translation>
    </message>
    <message>
        <source>PC is developing, please wait...</source>
        <translation>正在开发中，敬请期待...</translation>
    </message>
    <message>
        <source>voice</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>image</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>document</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>groupCard</source>
        <translation>群名片</translation>
    </message>
    <message>
        <source>No summary</source>
        <translation>暂无简介</translation>
    </message>
    <message>
        <source>group intro:</source>
        <translation>群简介：</translation>
    </message>
    <message>
        <source>vokCard</source>
        <translation>名片</translation>
    </message>
    <message>
        <source>You have received file</source>
        <translation>您收到了文件</translation>
    </message>
    <message>
        <source> or </source>
        <translation>或</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>openDir</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Emotion</source>
        <translation>表情</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>图片 (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>All Files(*.*)</source>
        <translation>所有文件(*.*)</translation>
    </message>
</context>
<context>
    <name>MsgShowWidgetBase</name>
    <message>
        <source>No sound can be played: no sound server answers on this computer.</source>
        <translation>无法播放声音：本机没有可用的声音服务。</translation>
    </message>
    <message>
        <source>too long to play</source>
        <translation>过长，无法播放</translation>
    </message>
    <message>
        <source>This clip cannot be played here: a decoder for it is missing.</source>
        <translation>无法在此播放该语音：缺少相应的解码器。</translation>
    </message>
    <message>
        <source>This clip cannot be played here.</source>
        <translation>无法在此播放该语音。</translation>
    </message>
</context>
<context>
    <name>WebkitWidget</name>
    <message>
        <source>Download failed</source>
        <translation>下载失败</translation>
    </message>
    <message>
        <source>The picture is too large to show</source>
        <translation>图片过大，无法显示</translation>
    </message>
    <message>
        <source>The picture cannot be shown</source>
        <translation>图片无法显示</translation>
    </message>
    <message>
        <source>Sending failed, please try again</source>
        <translation>发送失败，请重试</translation>
    </message>
</context>
</TS>
