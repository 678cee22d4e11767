<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>NoticeShowWidget</name>
    <message>
        <source>confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>unconfirm</source>
        <translation>未确认</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>已终止</translation>
    </message>
    <message>
        <source>confirmed</source>
        <translation>已确认</translation>
    </message>
</context>
<context>
    <name>CWQNoticeListView</name>
    <message>
        <source>All Notice</source>
        <translation>全部通知</translation>
    </message>
    <message>
        <source>Unconfirmed</source>
        <translation>未确认</translation>
    </message>
    <message>
        <source>From Me</source>
        <translation>我发出的</translation>
    </message>
</context>
<context>
    <name>NoticeDetailShowWidget</name>
    <message>
        <source>Confirmed count</source>
        <translation>已确认</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>已终止</translation>
    </message>
    <message>
        <source>people answered</source>
        <translation>人回答</translation>
    </message>
    <message>
        <source>votes</source>
        <translation>票</translation>
    </message>
    <message>
        <source>(Choose maximum of</source>
        <translation>（最多选</translation>
    </message>
    <message>
        <source>item)</source>
        <translation>项）</translation>
    </message>
    <message>
        <source>(single selection)</source>
        <translation>（单选）</translation>
    </message>
    <message>
        <source>Real name survey</source>
        <translation>实名调查</translation>
    </message>
    <message>
        <source>Anonymous survey</source>
        <translation>匿名调查</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
</context>
<context>
    <name>CWQNoticeDetail</name>
    <message>
        <source>The file does not exist, probably was deleted or moved to elsewhere</source>
        <translation>文件不存在，可能已被删除或移动到别处</translation>
    </message>
    <message>
        <source>Copy file failed!</source>
        <translation>复制文件失败！</translation>
    </message>
    <message>
        <source>The file could not be opened</source>
        <translation>无法打开此文件</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Notice Detail</source>
        <translation>通知详情</translation>
    </message>
    <message>
        <source>Notice Delete</source>
        <translation>删除通知</translation>
    </message>
    <message>
        <source>Notice Terminate</source>
        <translation>终止通知</translation>
    </message>
    <message>
        <source>Notice Share</source>
        <translation>分享通知</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>please enter your reply here...</source>
        <translation>请在此输入回复...</translation>
    </message>
    <message>
        <source>Confirm and submit</source>
        <translation>确认并提交</translation>
    </message>
    <message>
        <source>Confirm and reply</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Confirming...</source>
        <translation>确认中...</translation>
    </message>
    <message>
        <source>You are offline now, please retry later.</source>
        <translation>您当前处于离线状态，请稍后重试。</translation>
    </message>
    <message>
        <source>Please fill question </source>
        <translation>请填写问题 </translation>
    </message>
    <message>
        <source>Please change reselect question </source>
        <translation>请重新选择问题 </translation>
    </message>
    <message>
        <source>The notice has been deleted.</source>
        <translation>该通知已被删除。</translation>
    </message>
    <message>
        <source>Delete this notice?</source>
        <translation>删除这条通知？</translation>
    </message>
    <message>
        <source>Terminate this survey?</source>
        <translation>终止这个调查？</translation>
    </message>
    <message>
        <source>The notice has been revoken and deleted</source>
        <translation>该通知已被撤回并删除</translation>
    </message>
    <message>
        <source>A file named %1 is in the documents folder already. Replace it?</source>
        <translation>文档文件夹中已有名为 %1 的文件，是否替换？</translation>
    </message>
</context>
</TS>
