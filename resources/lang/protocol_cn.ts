<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CWQFrameCodec</name>
    <message>
        <source>The reply has no body</source>
        <translation>服务器的回复没有内容</translation>
    </message>
    <message>
        <source>The reply body is truncated</source>
        <translation>服务器的回复不完整</translation>
    </message>
    <message>
        <source>The reply body could not be uncompressed</source>
        <translation>服务器的回复无法解压</translation>
    </message>
    <message>
        <source>The reply body could not be deciphered</source>
        <translation>服务器的回复无法解密</translation>
    </message>
    <message>
        <source>The reply body is not valid JSON</source>
        <translation>服务器的回复格式有误</translation>
    </message>
    <message>
        <source>The request body could not be compressed</source>
        <translation>请求内容无法压缩</translation>
    </message>
    <message>
        <source>The request body could not be enciphered</source>
        <translation>请求内容无法加密</translation>
    </message>
    <message>
        <source>The request was replaced by a newer one with the same sequence number</source>
        <translation>请求已被同一序号的新请求取代</translation>
    </message>
    <message>
        <source>The request was resent without a reply for too long</source>
        <translation>请求多次重发仍未得到回复</translation>
    </message>
    <message>
        <source>The server does not answer, please try again later.</source>
        <translation>服务器没有响应，请稍后重试。</translation>
    </message>
    <message>
        <source>The network is too slow for the server&apos;s answer; please try again on a faster network.</source>
        <translation>网络太慢，无法收完服务器的应答，请换用更快的网络后重试。</translation>
    </message>
</context>
<context>
    <name>CWQPtclBase</name>
    <message>
        <source>The proxy refused the user name or password; please check them in the network settings.</source>
        <translation>代理服务器拒绝了用户名或密码，请在网络设置中检查。</translation>
    </message>
    <message>
        <source>The proxy&apos;s password is in the keyring, which is locked; unlock it to connect.</source>
        <translation>代理密码保存在密钥环中，密钥环已锁定；解锁后即可连接。</translation>
    </message>
</context>
<context>
    <name>CWQTcpTestConnect</name>
    <message>
        <source>The proxy refused the user name or password.</source>
        <translation>代理服务器拒绝了用户名或密码。</translation>
    </message>
</context>
</TS>
