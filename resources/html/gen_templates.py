#!/usr/bin/env python3
"""Writes the bubble templates of the message pages (resources/html/html) from one
skeleton, so every family keeps the same root, time line, head and tail, and the
resource list chat.qrc. Run from the source root: resources/html/gen_templates.py
A template starts with its root element (the page inserts the first node only).
"""
import os

ROOT = "resources/html/"
HTML = ROOT + "html/"
TAIL = '<div class="%s"><em></em><span></span></div>'


def skeleton(d, head, body_class, body, tail_kind="tail", arrow=False):
    """d 1 sent, 2 received; head False drops photo and name line."""
    sent = d == 1
    side = "right" if sent else "left"
    root = "box_left" if sent else "box_accept"
    if arrow:
        tail = '<div class="arrow"></div>'
    else:
        tail = TAIL % ("%s_%s" % (tail_kind, side))
    content_class = ("content_%s" % side) + ("" if head else "_noheadname")
    parts = ['<div class="%s cls_msgbox" name="name_@MSGID@" id="Root_@MSGID@">' % root,
             '<div class="txtSendTime">@time@</div>',
             '<div class="bubble_%s">' % side]
    icon = ('<div class="icon_%s"><img class="@imgHeadIcon@" ctype="headicon" width="36" height="36" '
            'src="@headIcon@" /></div>' % side)
    if head:
        parts.append(icon)
    parts.append('<div class="%s">' % content_class)
    if head:
        parts.append('<div class="%s">@name@</div>' % ("time_name" if sent else "time_name_accept"))
    parts.append('<div custommenu="1" class="%s">%s%s%s</div>'
                 % (body_class, "@sendingState@" if sent else "", body, tail))
    parts.append('</div>')
    parts.append('</div>')
    parts.append('<div class="clear"></div>')
    parts.append('</div>')
    return "\n".join(parts) + "\n"


def write(name, text):
    with open(HTML + name, "w", encoding="utf-8") as out:
        out.write(text)


def text_body(d):
    side = "right" if d == 1 else "left"
    return ('<div class="article_%s info">@content@</div><p class="image_style">@image@</p>' % side)


def voice_body(d):
    if d == 1:
        inner = ('<div id="@resId@" class="voice_right"><span>@duration@</span>'
                 '<img src="qrc:///images/icon_voiceplay_right_3.png" /> \n</div>')
        content = ""
    else:
        inner = ('<div id="@resId@" class="voice_left"> \n<img src="qrc:///images/icon_voiceplay_left_3.png" />'
                 '<span>@duration@</span></div>')
        content = '<div class="article_right info">@content@</div>'
    return content + '<a class="link_title" href="custom://?id=@resIdLink@&amp;path=@path@">' + inner + '</a>'


FILE_BODY = ('<div class="article_right info">@content@</div><div class="file_style">'
             '<div class="file_style_img"><img width="31" height="39" src="@fileStyleImg@" /></div>'
             '<div class="div_file_style_name"><span class="span_file_style_name">@fileName@</span>'
             '<div class="file_style_progressbar">@file_style_progressbar@</div></div></div>'
             '<div class="line"></div><div class="buttonLink">@buttonLink@</div>')

LINK_BODY = '<div class="httpContent">@link_style_content@</div>'

NOTICE_KINDS = {
    "notice": ("通知", "#FF9700", "qrc:///images/icon-notice.png"),
    "activity": ("活动", "#FF9700", "qrc:///images/icon_activity.png"),
    "vote": ("投票", "#61BF47", "qrc:///images/icon-vote.png"),
    "investigation": ("调查", "#5691F0", "qrc:///images/icon_investigation.png"),
    "locationReport": ("位置上报", "#4469a6", "qrc:///images/location_report.png"),
}


def notice_body(kind):
    label, colour, icon = NOTICE_KINDS[kind]
    return ('<img width="13" height="15" src="%s" /><a href="custom://?@link@">&gt;&gt;</a>'
            '<span class="name" style="color:%s;">%s</span><span class="description">@description@</span>'
            % (icon, colour, label))


def card_body(kind, d):
    if kind == "groupCard":
        photo_attr = 'id="@tarnImageId@"' if d == 1 else 'class="@tarnImageId@"'
        return ('<div class="card_frame"><span class="card_title_group">@title@</span>'
                '<a class="link_title" style="cursor:default" href="@link@">'
                '<div class="card_row" style="border-top:1px solid #c9cfd1;">'
                '<img width="50" height="50" src="@tarnImage@" %s />'
                '<div class="card_lines" style="max-width:220px;">'
                '<span class="card_line" style="font-size:14pt;">@tarnName@</span>'
                '<span class="card_line" style="font-size:10pt;color:#333333;">@tarnDepartmentPosition@</span>'
                '</div></div></a></div>' % photo_attr)
    return ('<div class="card_frame"><span class="card_title_person">@title@</span>'
            '<a class="link_title" href="@link@">'
            '<div class="card_row" style="border-top:1px solid #E6E8F1;">'
            '<img width="90" height="90" class="@tarnImageId@" src="@tarnImage@" />'
            '<div class="card_lines" style="max-width:184px;">'
            '<span class="card_line" style="font-size:14pt;">@tarnName@</span>'
            '<span class="card_line" style="font-size:10pt;color:#333333;">@tarnDepartmentPosition@</span>'
            '<span class="card_line" style="font-size:10pt;color:#333333;">@tarnCompany@</span>'
            '</div></div></a></div>')


def received_root(inner):
    return ('<div class="box_accept cls_msgbox" name="name_@MSGID@" id="Root_@MSGID@">\n' + inner
            + '\n<div class="clear"></div>\n</div>\n')


def main():
    os.makedirs(HTML, exist_ok=True)
    write("systemMsg.html",
          '<div class="box_left cls_msgbox" name="name_@MSGID@" id="Root_@MSGID@">\n'
          '<div class="txtSendTime">@time@</div>\n<div class="systemStyle">@content@</div>\n</div>\n')
    for d in (1, 2):
        body_class = "article" if d == 1 else "bubble_content"
        write("textMsg_%d.html" % d, skeleton(d, True, body_class, text_body(d)))
        write("textMsg_%d_nohead_noname.html" % d,
              skeleton(d, False, body_class, text_body(d), arrow=(d == 2)))
        write("voice_%d.html" % d, skeleton(d, True, body_class, voice_body(d)))
        write("voice_%d_noheadname.html" % d, skeleton(d, False, body_class, voice_body(d), arrow=(d == 2)))
        write("file_%d.html" % d, skeleton(d, True, body_class, FILE_BODY))
        write("file_%d_noheadname.html" % d, skeleton(d, False, body_class, FILE_BODY))
        side = "right" if d == 1 else "left"
        link_class = "link_style link_style_%s" % side
        write("linkMsg_%d.html" % d, skeleton(d, True, link_class, LINK_BODY, "http_tail"))
        write("linkMsg_%d_noheadname.html" % d, skeleton(d, False, link_class, LINK_BODY, "http_tail"))
        notice_class = "notice_style notice_style_%s" % side
        for kind in NOTICE_KINDS:
            write("%s_%d.html" % (kind, d), skeleton(d, True, notice_class, notice_body(kind), "http_tail"))
        write("notice_%d_noheadname.html" % d,
              skeleton(d, False, notice_class, notice_body("notice"), "http_tail"))
        write("groupCard_%d.html" % d,
              skeleton(d, True, "groupcard link_style_%s" % side, card_body("groupCard", d), "http_tail"))
        write("groupCard_%d_nohn.html" % d,
              skeleton(d, False, "groupcard link_style_%s" % side, card_body("groupCard", 2), "http_tail"))
        write("vokCard_%d.html" % d,
              skeleton(d, True, "vokcard link_style_%s" % side, card_body("vokCard", d), "http_tail"))
        write("vokCard_%d_nohn.html" % d,
              skeleton(d, False, "vokcard link_style_%s" % side, card_body("vokCard", d), "http_tail"))
    write("linkMsg_cache.html",
          '<a class="link_title" href="@link@"><img width="49" height="41" class="@linkImageId@" '
          'src="@linkImage@" /><span class="name">@httpName@</span><hr /><span class="description">'
          '@description@</span></a>\n')
    write("mail.html", received_root(
          '<div class="txtSendTime">@time@</div>\n<div class="bubble_left">\n<div class="content_left_noheadname">\n'
          '<div custommenu="1" class="bubble_content"><div id="mail_@resId@" class="mail_frame" style="min-width:460px;'
          'max-width:460px;width:460px;overflow:hidden;text-overflow:ellipsis;word-break:break-all;">'
          '@cacheContent@</div><div class="arrow"></div></div>\n</div>\n</div>'))
    line = 'display:block;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;'
    write("mail_cache.html",
          '<a href="@link@"><span style="%sfont-size:12pt;color:#373a3d;">@title@</span>'
          '<span style="%sfont-size:10pt;color:#373a3d;">@mailFrom@</span>'
          '<span style="display:block;font-size:10pt;color:#9EA7AF;">@textTime@</span>'
          '<div style="height:12px;"></div>'
          '<span style="display:block;font-size:11pt;color:#9EA7AF;word-wrap:break-word;">@mainText@</span></a>\n'
          % (line, line))
    write("richTextMsg_2_noheadname.html", received_root(
          '<div class="txtSendTime">@time@</div>\n<div class="bubble_left">\n'
          '<div custommenu="1" class="bubble_content_middle">@sendingState@@bubble_content_middle@</div>\n</div>'))
    write("richTextMsg_2_noheadname_onlyText.html", '<div class="publicFirstTextMsg">@publicFirstTextMsg@</div>\n')
    write("richTextMsg_2_noheadname_cache.html",
          '<div class="publicFirstCacheMsgFrame"><a class="publicAStyle" href="@link@">'
          '<div class="publicFirstCacheMsg"><img class="@resId@" width="376" height="188" src="@image@" />'
          '<div class="richText_title">@title@</div></div></a></div>\n')
    write("richTextMsg_2_noheadname_singleCache.html",
          '<div class="publicSingleCacheMsgFrame"><a class="publicAStyle" href="@link@">'
          '<div class="singleCacheMsgTitle">@title@</div>'
          '<!--<div class="singleCacheMsgTime">@singleCacheMsgTime@</div>-->'
          '<img class="@resId@" width="376" height="188" src="@image@" />'
          '<div class="singleCacheMsg">@content@</div>'
          '<div class="bottomSide">阅读全文<div class="triangle-right"><em></em><span></span></div></div></a></div>\n')
    write("richTextMsg_2_noheadname_extendCache.html",
          '<div class="publicExtendCacheMsgFrame"><a class="publicAStyle" href="@link@">'
          '@title@@publicExtendCacheMsgImage@</a></div>\n')
    write("publicMsg_2_noheadname.html", received_root(
          '<div class="bubble_left">\n<div custommenu="1" class="bubble_content_middle">'
          '<div class="publicSingleCacheMsgFrame"><a class="publicAStyle" href="@detailUrl@">'
          '<div style="font-size:12pt;color:black;margin-bottom:10px;">@title@</div>'
          '<div style="font-size:9pt;color:#999999;">@time@</div>'
          '<div class="public_author" style="height:40px;position:relative;">'
          '<img class="@headIconId@" width="40" height="40" src="@headIcon@" style="position:absolute;left:0;top:0;" />'
          '<div style="position:absolute;left:50px;top:2px;"><span>@name@</span>'
          '<span style="font-size:9pt;color:#666666;">&nbsp;@position@</span></div>'
          '<div style="position:absolute;left:50px;top:22px;"><span style="font-size:9pt;color:#666666;">'
          '@description@</span></div></div>'
          '<div class="publicContent">@content@</div>'
          '<div class="bottomSide">进入审批<div class="triangle-right"><em></em><span></span></div></div>'
          '</a></div></div>\n</div>'))
    write("favorite.html",
          '<div class="favoriteContainer" name="name_@favId@" id="Root_@favId@" custommenu="1">\n'
          '<div class="favoriteTopBar"><div class="favoriteTitle">@favTitle@</div>'
          '<div class="favoriteTime">@favTime@</div></div>\n<div class="borderLine"></div>\n'
          '<div class="favoriteContent"><div class="bubble_left"><div class="icon_left">'
          '<img width="40" height="40" class="@favImgHeadIcon@" src="@favHeadIcon@" />'
          '<div class="favoriteName">@favName@</div></div>'
          '<div class="favoriteItem"><div class="content_left">@favoriteBubbleContent@</div></div></div></div>\n'
          '<div class="clear"></div>\n</div>\n')
    sheets = ['<link rel="stylesheet" type="text/css" href="qrc:///css/css/%s" />' % s
              for s in ("Webkit.css", "Base.css", "style.css")]
    write("index.html",
          '<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8" />\n<title>index</title>\n'
          + "\n".join(sheets) + '\n</head>\n<body ondragstart="return false">\n'
          '<div id="top"><a href="custom://?id=button_more_0" style="color:#476294;font-size:10pt;">查看更多消息</a>'
          '<img width="32" height="32" src="qrc:///images/loading.gif" style="display:none;" /></div>\n'
          '<div id="id_body"><!-- messages --></div>\n</body>\n</html>\n')
    write("favoriteIndex.html",
          '<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8" />\n<title>favorite</title>\n'
          + "\n".join(sheets)
          + '\n<link rel="stylesheet" type="text/css" href="qrc:///css/css/favoriteStyle.css" />\n'
          '</head>\n<body ondragstart="return false">\n<div id="id_body"><!-- favourites --></div>\n</body>\n</html>\n')

    def entries(folder):
        return sorted(os.listdir(ROOT + folder))
    with open(ROOT + "chat.qrc", "w", encoding="utf-8") as out:
        out.write('<!DOCTYPE RCC><RCC version="1.0">\n')
        for prefix, folder in (("/html", "html"), ("/css", "css"), ("/", "images")):
            out.write('<qresource prefix="%s">\n' % prefix)
            for name in entries(folder):
                out.write("    <file>%s/%s</file>\n" % (folder, name))
            out.write("</qresource>\n")
        out.write("</RCC>\n")


if __name__ == "__main__":
    main()
