<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQSysSettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Account setting</source>
        <translation>账号设置</translation>
    </message>
    <message>
        <source>Normal setting</source>
        <translation>通用设置</translation>
    </message>
    <message>
        <source>Hotkey setting</source>
        <translation>快捷按键</translation>
    </message>
    <message>
        <source>About Vokara</source>
        <translation>关于沃卡</translation>
    </message>
</context>
<context>
    <name>CWQAccountSettingsDlg</name>
    <message>
        <source>View tarn card</source>
        <translation>查看塔名片</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>退出登录</translation>
    </message>
</context>
<context>
    <name>CWQNormalSettingsDlg</name>
    <message>
        <source>File Management</source>
        <translation>文件管理</translation>
    </message>
    <message>
        <source>The default storage location Vokara file</source>
        <translation>沃卡文件的默认存储位置</translation>
    </message>
    <message>
        <source>Normal setting</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Automatically run Vokchat when restarting my computer</source>
        <translation>自动启动</translation>
    </message>
    <message>
        <source>Closing setting</source>
        <translation>关闭主面板</translation>
    </message>
    <message>
        <source>Minimized to system tray without exiting</source>
        <translation>最小化到系统托盘</translation>
    </message>
    <message>
        <source>Exit program</source>
        <translation>退出程序</translation>
    </message>
</context>
<context>
    <name>CWQFeedBackWidget</name>
    <message>
        <source>Feed back</source>
        <translation>意见反馈</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The feedback cannot be sent now: there is no connection to the server. Please try again later.</source>
        <translation>当前无法连接服务器，意见反馈未能发送，请稍后重试。</translation>
    </message>
    <message>
        <source>The feedback could not be sent: %1</source>
        <translation>意见反馈发送失败：%1</translation>
    </message>
    <message>
        <source>The feedback has been sent. Thank you!</source>
        <translation>意见反馈已发送，谢谢！</translation>
    </message>
</context>
<context>
    <name>CWQAboutDialog</name>
    <message>
        <source>WebSite: </source>
        <translation>官网：</translation>
    </message>
    <message>
        <source>Version Info</source>
        <translation>版本信息</translation>
    </message>
    <message>
        <source>Check update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Feed back</source>
        <translation>意见反馈</translation>
    </message>
    <message>
        <source>Feed</source>
        <translation>反馈建议</translation>
    </message>
    <message>
        <source>Vokara</source>
        <translation>沃卡</translation>
    </message>
    <message>
        <source>Copyright (C) 2014-2026 Vokara Ltd. All rights reserved.</source>
        <translation>版权所有 (C) 2014-2026 沃卡有限公司</translation>
    </message>
    <message>
        <source>Support: +86 400 000 0000</source>
        <translation>客服电话：+86 400 000 0000</translation>
    </message>
</context>
<context>
    <name>CWQNewestVersionDlg</name>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>The current version is newest!</source>
        <translation>您当前使用的沃卡是最新版本</translation>
    </message>
</context>
<context>
    <name>CWQUpdateInfoWidget</name>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>New version found </source>
        <translation>发现最新版</translation>
    </message>
</context>
<context>
    <name>CWQDownloadUpdateDlg</name>
    <message>
        <source>Downloading...</source>
        <translation>下载中</translation>
    </message>
    <message>
        <source>Download failed, please </source>
        <translation>下载失败，请</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>重试</translation>
    </message>
</context>
<context>
    <name>CWQConfirmDownloadDlg</name>
    <message>
        <source>Install Update</source>
        <translation>升级安装</translation>
    </message>
    <message>
        <source>The program will be terminated and removed during installing.</source>
        <translation>安装过程将退出沃卡并移除旧版本。</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安装</translation>
    </message>
</context>
<context>
    <name>CWQSetHotkeyDlg</name>
    <message>
        <source>Please interput zhe hotkey</source>
        <translation>请直接在键盘上输入新的快捷键</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>A hot key needs Ctrl, Shift or Alt with another key; please try again</source>
        <translation>快捷键需由 Ctrl、Shift 或 Alt 加另一个键组成，请重新输入</translation>
    </message>
</context>
<context>
    <name>CWQHotkeyMessageDlg</name>
    <message>
        <source>Send Message</source>
        <translation>发送消息</translation>
    </message>
    <message>
        <source>Intercept Screen</source>
        <translation>截取屏幕</translation>
    </message>
    <message>
        <source>Open Vokara</source>
        <translation>打开沃卡</translation>
    </message>
    <message>
        <source>Restore default settings</source>
        <translation>恢复默认设置</translation>
    </message>
    <message>
        <source>Not registered: the key is in use</source>
        <translation>注册失败：快捷键已被占用</translation>
    </message>
</context>
<context>
    <name>CWQWorkBenchItemDelegate</name>
    <message>
        <source>Notice</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>PMTReport</source>
        <translation>佩托报表</translation>
    </message>
    <message>
        <source>ConferenceCall</source>
        <translation>电话会议</translation>
    </message>
    <message>
        <source>Huddlet</source>
        <translation>聚议通</translation>
    </message>
    <message>
        <source>VkStatistic</source>
        <translation>沃卡统计</translation>
    </message>
    <message>
        <source>MobileBusiness</source>
        <translation>移动会务</translation>
    </message>
    <message>
        <source>LeaveMgr</source>
        <translation>请假管理</translation>
    </message>
    <message>
        <source>CarSchedule</source>
        <translation>车辆调度</translation>
    </message>
    <message>
        <source>RoomReserve</source>
        <translation>会议室预定</translation>
    </message>
    <message>
        <source>CheckIn</source>
        <translation>签到管理</translation>
    </message>
</context>
<context>
    <name>CWQWorkNeedDev</name>
    <message>
        <source>PC is developing, please wait...</source>
        <translation>正在开发中，敬请期待...</translation>
    </message>
    <message>
        <source>Start ConferenceCall</source>
        <translation>发起电话会议</translation>
    </message>
    <message>
        <source>Manage report</source>
        <translation>管理报表</translation>
    </message>
    <message>
        <source>PMTREPORT</source>
        <translation>佩托报表可对任何格式的数据进行上报、分析、归档、任务派发与跟进。表单样式：允许用户自定义任何格式的线性表单；采集能力：所有手机支持的采集方式，包括拍照、录音、录像、扫码、GPS、录入（数值、文本、电话、邮件地址...）；有任务支持：支持离线工作，有无网络均可以进行数据填报，自动应用更新，无需人工干预，自动缓冲参照数据</translation>
    </message>
    <message>
        <source>CONFERENCECALL</source>
        <translation>电话语音，不受3G信号影响，符合工作办公需要；语音和文字可同时交互及共享文件，可进行添加、移除、禁言等会议管理操作</translation>
    </message>
    <message>
        <source>HUDDLET</source>
        <translation>聚议通是解决企业内部、企业之间中小规模会议管理的工具。能实现会议的创建、通知、人员的管理、参会管理、会议纪要上传，同时参会成员可在线签到、上传会议资料、及时对会议进行讨论、评论，会议管理人员也可根据会议议题布置任务、追踪任务、管理任务等</translation>
    </message>
    <message>
        <source>VKSTATISTIC</source>
        <translation>沃卡统计可使企业宝贵的员工大数据信息得到有效的分析和结论得出。沃卡统计使企业的管理的到提升，也可用于员工的绩效评估，同时支撑企业的经营决策</translation>
    </message>
    <message>
        <source>MOBILEBUSINESS</source>
        <translation>移动会务是解决大型会议的管理型工具。主要针对会前通知发送和报名管理；会中会议通知、动态、会议资料、现场互动（问卷，投票，抽奖等）的发送，可根据会议主题建立群组；会后可以对会务资料进行归档和数据统计</translation>
    </message>
    <message>
        <source>LEAVEMGR</source>
        <translation>可将复杂的考勤管理清晰、规范化，实现组织内成员的在线请假、审批、后台考勤统计等</translation>
    </message>
    <message>
        <source>CARSCHEDULE</source>
        <translation>车辆管理方便企业对车辆出入库、车辆状态、司机调度进行管理，提升企业内的车辆资源的利用率</translation>
    </message>
    <message>
        <source>ROOMRESERVE</source>
        <translation>可实现企业/单位会议资源的线上预定和管理，及时通知参会成员，提升会议室资源利用效率</translation>
    </message>
    <message>
        <source>CHECKIN</source>
        <translation>不受固定位置的限制，可随时在公司内、公司外签到自己的位置和Wifi链接信息，按公司要求汇报自己的方位，节省签到时间，提高办事效率</translation>
    </message>
</context>
<context>
    <name>CWQWorkNoSelect</name>
    <message>
        <source>Please choose application from left list</source>
        <translation>请在左侧列表中选择您要使用的应用</translation>
    </message>
</context>
<context>
    <name>CWQPemtoLauncher</name>
    <message>
        <source>Vokara software was damaged, please reinstall it</source>
        <translation>佩托程序不存在，请重新安装</translation>
    </message>
</context>
</TS>
