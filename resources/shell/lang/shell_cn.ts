<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQDeamonWidget</name>
    <message>
        <source>The proxy password set last time was not saved: the keyring stayed locked, or did not answer, until the program ended. Type it again in the network settings.</source>
        <translation>上次设置的代理密码没有保存：直到程序退出，密钥环一直处于锁定状态或没有响应。请在网络设置中重新输入。</translation>
    </message>
    <message>
        <source>No secret store runs on this desktop: the proxy password an older version saved could not be kept. Type it again in the network settings.</source>
        <translation>此桌面没有运行密钥服务，旧版本保存的代理密码无法保留，请在网络设置中重新输入。</translation>
    </message>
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
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Swith to password login&gt;&gt;</source>
        <translation>输入账号登录&gt;&gt;</translation>
    </message>
    <message>
        <source>Swith to QRCode login&gt;&gt;</source>
        <translation>扫描二维码登录&gt;&gt;</translation>
    </message>
</context>
<context>
    <name>CWQLoginPassword</name>
    <message>
        <source>Network error, please retry later</source>
        <translation>网络错误，请重试</translation>
    </message>
    <message>
        <source>User name is not exist</source>
        <translation>用户名不存在</translation>
    </message>
    <message>
        <source>Please register by Vokara App.</source>
        <translation>请使用沃卡手机APP注册后登录</translation>
    </message>
    <message>
        <source>Please input password</source>
        <translation>请输入密码</translation>
    </message>
    <message>
        <source>No secret store runs on this desktop: the password cannot be remembered</source>
        <translation>此桌面没有运行密钥服务，无法记住密码</translation>
    </message>
    <message>
        <source>Waiting for the keyring to be unlocked</source>
        <translation>正在等待解锁密钥环</translation>
    </message>
    <message>
        <source>The keyring did not answer: remembering the password is tried again at sign-in</source>
        <translation>密钥环没有响应，登录时再试记住密码</translation>
    </message>
    <message>
        <source>The keyring was not created (its prompt was cancelled): the password is not remembered</source>
        <translation>密钥环的创建已取消，密码不会被记住</translation>
    </message>
    <message>
        <source>The password could not be remembered last time: the keyring was not created</source>
        <translation>上次未能记住密码，因为密钥环没有创建</translation>
    </message>
    <message>
        <source>You need join one orginazation</source>
        <translation>您不属于任何组织，请联系沃卡客服</translation>
    </message>
    <message>
        <source>Login name</source>
        <translation>请输入您的手机号</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>请输入您的密码</translation>
    </message>
    <message>
        <source>Remember password</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <source>Forgot password?</source>
        <translation>忘记密码？</translation>
    </message>
    <message>
        <source>log</source>
        <translation>登</translation>
    </message>
    <message>
        <source>in</source>
        <translation>录</translation>
    </message>
</context>
<context>
    <name>CWQLoginQrCode</name>
    <message>
        <source>Get QRCode...</source>
        <translation>获取二维码中...</translation>
    </message>
    <message>
        <source>Network error, please try again later.</source>
        <translation>网络错误，请重试</translation>
    </message>
    <message>
        <source>Logining...</source>
        <translation>登录中...</translation>
    </message>
    <message>
        <source>Scan the QR Code with mobile</source>
        <translation>请用手机扫描二维码</translation>
    </message>
    <message>
        <source>Scan success</source>
        <translation>扫描成功</translation>
    </message>
    <message>
        <source>QR Code invalid, refresh it</source>
        <translation>二维码失效，点击刷新</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>载入数据中...</translation>
    </message>
</context>
<context>
    <name>CWQLoginSetting</name>
    <message>
        <source>Waiting for the keyring to give the saved password; left untouched, the password stays saved</source>
        <translation>正在等待密钥环给出已保存的密码；此栏不作修改则保留原密码</translation>
    </message>
    <message>
        <source>No secret store runs on this desktop: the password is kept for this session only</source>
        <translation>此桌面没有运行密钥服务，密码仅在本次运行中保留</translation>
    </message>
    <message>
        <source>No Proxy</source>
        <translation>不使用代理</translation>
    </message>
    <message>
        <source>HTTP Proxy</source>
        <translation>HTTP代理</translation>
    </message>
    <message>
        <source>SOCKS Proxy</source>
        <translation>SOCKS代理</translation>
    </message>
    <message>
        <source>Network setting</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型：</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>地址：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>用户名：</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Connect to proxy server successfully</source>
        <translation>成功连接到代理服务器</translation>
    </message>
    <message>
        <source>Connect to proxy server error</source>
        <translation>无法连接到代理服务器</translation>
    </message>
</context>
<context>
    <name>CWQCheckCode</name>
    <message>
        <source>Sent to Mobile:</source>
        <translation>验证码已发送到：</translation>
    </message>
    <message>
        <source>Resend</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>Check is invalid!</source>
        <translation>验证码无效!</translation>
    </message>
    <message>
        <source>Check Code</source>
        <translation>验证码</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>CWQMainTabWindow</name>
    <message>
        <source>Vokara</source>
        <translation>沃卡</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Org</source>
        <translation>组织通讯录</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>文档</translation>
    </message>
    <message>
        <source>Work</source>
        <translation>工作台</translation>
    </message>
    <message>
        <source>Create Group</source>
        <translation>创建</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>New Group</source>
        <translation>新建工作群</translation>
    </message>
    <message>
        <source>New Notice</source>
        <translation>新建通知</translation>
    </message>
    <message>
        <source>New Conference</source>
        <translation>电话会议</translation>
    </message>
    <message>
        <source>Add contact</source>
        <translation>添加联系人</translation>
    </message>
</context>
<context>
    <name>CWQCloseConfirmDlg</name>
    <message>
        <source>Vokara</source>
        <translation>沃卡</translation>
    </message>
    <message>
        <source>You click close button, you want to:</source>
        <translation>您点击了关闭按钮，您是想：</translation>
    </message>
    <message>
        <source>Minimized to system tray without exiting</source>
        <translation>最小化到系统托盘，不退出程序</translation>
    </message>
    <message>
        <source>Exit program</source>
        <translation>退出程序</translation>
    </message>
</context>
<context>
    <name>CWQUnopenedFileBox</name>
    <message>
        <source>&quot;%1&quot; is a program: it is not opened, so that it cannot run. Open the folder that holds it?</source>
        <translation>“%1”是一个程序：为防止其运行，未打开它。是否打开其所在的文件夹？</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>No program on this computer opens &quot;%1&quot;. Open the folder that holds it?</source>
        <translation>本机没有可以打开“%1”的程序。要打开它所在的文件夹吗？</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>No file manager on this computer opens folders. The file is in this folder:
%1</source>
        <translation>本机没有可以打开文件夹的文件管理器。文件在这个文件夹里：
%1</translation>
    </message>
    <message>
        <source>Copy path</source>
        <translation>复制路径</translation>
    </message>
</context>
<context>
    <name>CWQStoreNotice</name>
    <message>
        <source>The conversation database could not be opened.</source>
        <translation>无法打开会话数据库。</translation>
    </message>
    <message>
        <source>Your conversations are being synchronised again from the server.</source>
        <translation>正在从服务器重新同步您的会话。</translation>
    </message>
    <message>
        <source>The disk is full or cannot be written: nothing new can be kept. Once there is space, start the program again: the messages that arrive now are received then.</source>
        <translation>磁盘已满或无法写入：无法保存任何新内容。腾出空间后请重新启动程序，现在到达的消息届时会重新接收。</translation>
    </message>
</context>
<context>
    <name>CWQFeatureModule</name>
    <message>
        <source>Vokara is not installed completely: %1 could not be loaded. Install the program again.</source>
        <translation>沃卡安装不完整：无法加载 %1。请重新安装本程序。</translation>
    </message>
</context>
<context>
    <name>CWQOfflineNotice</name>
    <message>
        <source>The proxy refused the user name or password: Logout in the account settings closes Vokara; start it again and correct them in the network settings of the sign-in window.</source>
        <translation>代理服务器拒绝了用户名或密码：账号设置中的“退出登录”会关闭沃卡；请重新启动沃卡，在登录窗口的网络设置中更正。</translation>
    </message>
    <message>
        <source>The server does not answer: Vokara keeps trying; if this goes on, tell your administrator.</source>
        <translation>服务器没有响应：沃卡会继续尝试；如果一直如此，请联系管理员。</translation>
    </message>
    <message>
        <source>The server cannot be reached: check the network connection; Vokara reconnects by itself.</source>
        <translation>无法连接到服务器：请检查网络连接，沃卡会自动重新连接。</translation>
    </message>
</context>
</TS>
