<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQMicroUploaderWidget</name>
    <message>
        <source>Add attachment</source>
        <translation>添加附件</translation>
    </message>
    <message>
        <source>Upload Failed!</source>
        <translation>上传失败！</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Connnecting...</source>
        <translation>连接中...</translation>
    </message>
    <message>
        <source>Uploading...(</source>
        <translation>上传中...(</translation>
    </message>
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
    <name>CWQNoticeBlock</name>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>CWQNoticeQuestionWidget</name>
    <message>
        <source>.essayQuestion</source>
        <translation>. 问答题</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>题目</translation>
    </message>
</context>
<context>
    <name>CWQNoticeChoiceWidget</name>
    <message>
        <source>.ChoiceQuestion</source>
        <translation>. 选择题</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>题目</translation>
    </message>
    <message>
        <source>Single</source>
        <translation>单选</translation>
    </message>
    <message>
        <source>Multi</source>
        <translation>多选</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最多选</translation>
    </message>
    <message>
        <source> item</source>
        <translation>项</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>AddOption</source>
        <translation>添加选项</translation>
    </message>
</context>
<context>
    <name>CWQNoticeOptionWidget</name>
    <message>
        <source>Delete option</source>
        <translation>删除选项</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>选项</translation>
    </message>
</context>
<context>
    <name>CWQNoticeEditorWidget</name>
    <message>
        <source>Notice Content</source>
        <translation>通知内容</translation>
    </message>
    <message>
        <source>Title (optional)</source>
        <translation>标题（选填）</translation>
    </message>
    <message>
        <source>Real name</source>
        <translation>实名</translation>
    </message>
    <message>
        <source>Anonymous</source>
        <translation>匿名</translation>
    </message>
    <message>
        <source>(Add single file)</source>
        <translation>（添加单个文件）</translation>
    </message>
    <message>
        <source>Add XuanZeTi</source>
        <translation>添加选择题</translation>
    </message>
    <message>
        <source>Add WenDaTi</source>
        <translation>添加问答题</translation>
    </message>
    <message>
        <source>prev</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Total chosen count:</source>
        <translation>共选择人数：</translation>
    </message>
    <message>
        <source>Total chosen count: </source>
        <translation>共选择人数： </translation>
    </message>
    <message>
        <source>Please wait until all files are uploaded</source>
        <translation>请等待所有文件上传完成</translation>
    </message>
    <message>
        <source>Please fill the notice content</source>
        <translation>请填写通知内容</translation>
    </message>
    <message>
        <source>The notice file is not uploaded.</source>
        <translation>通知附件未上传。</translation>
    </message>
    <message>
        <source>Please fill question </source>
        <translation>请填写第 </translation>
    </message>
    <message>
        <source> title</source>
        <translation> 题的题目</translation>
    </message>
    <message>
        <source> option</source>
        <translation> 题的选项</translation>
    </message>
    <message>
        <source>The question </source>
        <translation>第 </translation>
    </message>
    <message>
        <source> file is not uploaded.</source>
        <translation> 的附件未上传。</translation>
    </message>
    <message>
        <source>You are offline now, please retry later.</source>
        <translation>您已离线，请稍后重试。</translation>
    </message>
    <message>
        <source>Are you sure to cancel creating notice?</source>
        <translation>确定取消创建通知吗？</translation>
    </message>
</context>
<context>
    <name>CWQNoticeMember</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Confirmed</source>
        <translation>已确认</translation>
    </message>
    <message>
        <source>NotConfirmed</source>
        <translation>未确认</translation>
    </message>
    <message>
        <source>Remind Call</source>
        <translation>电话追一下</translation>
    </message>
    <message>
        <source>Remind Call Requset successfully</source>
        <translation>电话追一下发送成功</translation>
    </message>
    <message>
        <source>Call the members who have not confirmed?</source>
        <translation>确定给未确认的成员打电话吗？</translation>
    </message>
    <message>
        <source>Remind Call got no answer, please try again later.</source>
        <translation>电话追一下没有得到回应，请稍后重试。</translation>
    </message>
</context>
<context>
    <name>CWQNoticeTopicView</name>
    <message>
        <source>Anonymous</source>
        <translation>匿名</translation>
    </message>
</context>
<context>
    <name>NoticeQAShowWidget</name>
    <message>
        <source>person answer</source>
        <translation>人回答</translation>
    </message>
</context>
<context>
    <name>NoticeSureShowWidget</name>
    <message>
        <source>person</source>
        <translation>人</translation>
    </message>
</context>
</TS>
