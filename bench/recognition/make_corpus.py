#!/usr/bin/python3
"""Renders the everyday-picture corpus of the recognition benchmark with its
ground truth: UI text on light and dark themes at 12-14 px, chat bubbles on
coloured grounds, a web article in grey and blue, a receipt, a photographed
page (perspective, blur, noise), English release notes with a Chinese line,
Traditional Chinese dialogs, a settings
page and a notice, a poem set in columns, and an English mail with Chinese
names in it, and interface text at 8 to 12 pixels cropped to its ink.

    /usr/bin/python3 bench/recognition/make_corpus.py OUTPUT_FOLDER [--pgm]

Writes NAME.png and NAME.txt (one line of text per line of the picture);
--pgm also writes NAME.pgm (8-bit grey, for the native tests). The names of
Traditional Chinese pictures start with "tw_". Deterministic: the same files
every run. Needs Pillow (python3-pil) and the Noto CJK fonts (fonts-noto-cjk).
"""
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

NOTO = "/usr/share/fonts/opentype/noto/"
SC, TC = 2, 3  # face indices inside the Noto CJK collections


def font(size, bold=False, serif=False, face=SC):
    name = ("NotoSerifCJK" if serif else "NotoSansCJK") + ("-Bold" if bold else "-Regular") + ".ttc"
    return ImageFont.truetype(NOTO + name, size, index=face)


class Picture:
    def __init__(self, width, height, ground):
        self.image = Image.new("RGB", (width, height), ground)
        self.draw = ImageDraw.Draw(self.image)
        self.lines = []

    def text(self, xy, text, f, fill, record=True):
        self.draw.text(xy, text, font=f, fill=fill)
        if record:
            self.lines.append(text)

    def box(self, rect, fill, radius=0, outline=None):
        self.draw.rounded_rectangle(rect, radius=radius, fill=fill, outline=outline)


def settings_dialog(dark):
    ground, panel = ((32, 33, 36), (45, 46, 50)) if dark else ((243, 243, 243), (255, 255, 255))
    ink, dim, accent = ((232, 234, 237), (154, 160, 166), (138, 180, 248)) if dark else \
        ((32, 33, 36), (95, 99, 104), (26, 115, 232))
    p = Picture(560, 340, ground)
    p.box((0, 0, 560, 32), panel)
    p.text((14, 8), "常规设置" if not dark else "外观与主题", font(13, bold=True), ink)
    items = [
        ("开机时自动启动识别程序", "已开启"),
        ("识别完成后复制到剪贴板", "已关闭"),
        ("截图快捷键", "Ctrl+Alt+A"),
        ("默认保存位置", "D:\\文档\\识别结果"),
        ("图片压缩上限", "4096 像素"),
        ("界面语言", "简体中文"),
    ] if not dark else [
        ("深色模式", "跟随系统"),
        ("字体大小", "14 像素"),
        ("结果窗口透明度", "85%"),
        ("显示识别耗时", "已开启"),
        ("历史记录保留", "30 天"),
        ("检查更新", "每周一次"),
    ]
    y = 50
    for label, value in items:
        p.box((12, y - 6, 548, y + 30), panel, radius=6)
        p.text((24, y + 2), label, font(13), ink)
        p.draw.text((380, y + 2), value, font=font(12), fill=dim)
        p.lines[-1] = label + " " + value
        y += 42
    p.text((24, y + 4), "恢复默认设置", font(13), accent)
    return p


def chat():
    p = Picture(420, 420, (237, 237, 237))
    messages = [
        (False, "晚上七点在公司楼下集合"),
        (True, "好的，我大概6点50到"),
        (False, "记得带上会议用的笔记本电脑"),
        (True, "收到！顺便帮你买杯咖啡？"),
        (False, "要一杯拿铁，少糖，谢谢"),
        (True, "没问题，一共28元"),
    ]
    y = 16
    f = font(14)
    for mine, text in messages:
        width = int(p.draw.textlength(text, font=f)) + 24
        x = 420 - 16 - width if mine else 16
        p.box((x, y, x + width, y + 36), (149, 236, 105) if mine else (255, 255, 255), radius=6)
        p.text((x + 12, y + 9), text, f, (25, 25, 25))
        y += 50
    p.text((150, y + 6), "以上是历史消息", font(12), (150, 150, 150))
    return p


def article():
    p = Picture(720, 330, (255, 255, 255))
    p.text((24, 18), "公交线路调整通知", font(22, bold=True), (20, 20, 20))
    p.text((24, 56), "发布时间：2026年12月1日 来源：市交通运输局", font(13), (136, 136, 136))
    body = [
        "为方便市民夜间出行，自12月1日起新增夜班线路N12路，",
        "运营时间为每日22:30至次日5:00，发车间隔约20分钟。",
        "线路途经火车站、人民广场、市第一医院等主要站点，",
        "全程票价2元，支持公交卡和手机扫码乘车。",
        "详细站点信息请点击查看线路图。",
    ]
    y = 92
    for line in body:
        p.text((24, y), line, font(16), (51, 51, 51))
        y += 30
    p.text((24, y + 8), "相关阅读：地铁3号线延长段将于年底开通", font(15), (25, 94, 181))
    p.text((24, y + 38), "返回首页", font(15), (25, 94, 181))
    return p


def receipt():
    p = Picture(360, 460, (250, 250, 245))
    mono = font(14)
    p.text((120, 16), "便利超市", font(20, bold=True), (30, 30, 30))
    p.text((20, 52), "门店：人民路店  收银员：012", mono, (40, 40, 40))
    p.text((20, 76), "2026-12-14 18:32:05", mono, (40, 40, 40))
    p.draw.line((20, 102, 340, 102), fill=(120, 120, 120))
    items = [("矿泉水 550ml", "x2", "4.00"), ("全麦面包", "x1", "8.50"), ("鲜牛奶 1L", "x1", "12.80"),
             ("纸巾 三层", "x3", "9.90"), ("苹果 500g", "x1", "6.60")]
    y = 114
    for name, count, price in items:
        p.draw.text((20, y), name, font=mono, fill=(40, 40, 40))
        p.draw.text((210, y), count, font=mono, fill=(40, 40, 40))
        p.draw.text((290, y), price, font=mono, fill=(40, 40, 40))
        p.lines.append("%s %s %s" % (name, count, price))
        y += 28
    p.draw.line((20, y + 4, 340, y + 4), fill=(120, 120, 120))
    p.text((20, y + 16), "合计：41.80元", font(16, bold=True), (30, 30, 30))
    p.text((20, y + 46), "微信支付：41.80", mono, (40, 40, 40))
    p.text((20, y + 72), "谢谢惠顾，欢迎再次光临", mono, (40, 40, 40))
    return p


def photographed_page(rng):
    p = Picture(900, 620, (252, 250, 244))
    lines = [
        "第三章 数据的整理与分析",
        "在日常工作中，我们经常需要对大量数据进行整理。",
        "首先应当明确分析的目的，再选择合适的统计方法。",
        "例如，某班级共有45名学生，期中考试平均分为82分。",
        "通过绘制频数分布表，可以直观地看出成绩的分布情况。",
        "最后，根据分析结果提出改进教学的具体建议。",
    ]
    y = 60
    for i, line in enumerate(lines):
        p.text((70, y), line, font(30 if i == 0 else 26, bold=i == 0, serif=i > 0), (35, 35, 35))
        y += 80
    # A photograph of the page: tilted and in perspective, on a desk, soft and noisy.
    w, h = p.image.size
    shot = p.image.transform((w, h), Image.PERSPECTIVE,
                             (1.03, 0.04, -30, -0.015, 1.02, 12, 0.00003, 0.00002), Image.BICUBIC,
                             fillcolor=(120, 110, 95))
    shot = shot.filter(ImageFilter.GaussianBlur(1.1))
    pixels = shot.load()
    for yy in range(h):
        for xx in range(w):
            shade = 1.0 - 0.18 * (xx / w)  # uneven light
            n = rng.gauss(0, 6)
            r, g, b = pixels[xx, yy]
            pixels[xx, yy] = tuple(max(0, min(255, int(c * shade + n))) for c in (r, g, b))
    p.image = shot
    return p


def menu(dark):
    ground, ink, dim = ((43, 43, 43), (240, 240, 240), (160, 160, 160)) if dark else \
        ((249, 249, 249), (28, 28, 28), (110, 110, 110))
    p = Picture(300, 250, ground)
    entries = [("复制", "Ctrl+C"), ("粘贴", "Ctrl+V"), ("全部选中", "Ctrl+A"), ("识别图片中的文字", ""),
               ("导出为 PDF 文件", ""), ("属性", "Alt+Enter")]
    y = 12
    for label, key in entries:
        p.draw.text((36, y), label, font=font(12), fill=ink)
        if key:
            p.draw.text((200, y), key, font=font(12), fill=dim)
        p.lines.append(label + (" " + key if key else ""))
        y += 38
    return p


def file_list():
    p = Picture(640, 260, (255, 255, 255))
    p.box((0, 0, 640, 28), (240, 240, 240))
    p.text((10, 6), "名称                          修改日期          大小", font(12), (80, 80, 80), record=False)
    p.lines.append("名称 修改日期 大小")
    rows = [("年度报告_2025.docx", "2026/11/28 09:15", "245 KB"), ("会议纪要-第4次.pdf", "2026/12/02 16:40", "1.2 MB"),
            ("产品照片 (3).jpg", "2026/12/10 11:03", "3.8 MB"), ("预算表v2.xlsx", "2026/12/12 17:21", "86 KB")]
    y = 40
    for name, date, size in rows:
        p.draw.text((10, y), name, font=font(13), fill=(20, 20, 20))
        p.draw.text((246, y), date, font=font(13), fill=(90, 90, 90))
        p.draw.text((420, y), size, font=font(13), fill=(90, 90, 90))
        p.lines.append("%s %s %s" % (name, date, size))
        y += 30
    p.text((10, y + 16), "共 4 个项目，已选择 1 个", font(12), (90, 90, 90))
    return p


def toast():
    p = Picture(420, 120, (255, 255, 255))
    p.box((10, 10, 410, 110), (0, 120, 215), radius=8)
    p.text((26, 24), "识别完成", font(14, bold=True), (255, 255, 255))
    p.text((26, 52), "共识别 12 张图片，用时 8.6 秒", font(13), (235, 244, 255))
    p.text((26, 78), "结果已保存到桌面文件夹", font(13), (235, 244, 255))
    return p


def release_notes():
    # A page of English with a line of Chinese in it: read as Latin text,
    # the Chinese line must still come out as Chinese.
    p = Picture(860, 330, (255, 255, 255))
    p.text((28, 20), "Release notes, version 3.2", font(24, bold=True), (20, 20, 20))
    lines = ["Batch recognition now keeps the order in which you add the pictures.",
             "Screen captures are copied to the clipboard as soon as they are read.",
             "新增繁体中文帮助文档，设置页面可以切换语言。",
             "Scanner pages can be recognised while the next page is being scanned.",
             "Fixed: merged text lost the last line of some long invoices.",
             "Thanks to everyone who reported problems and sent us pictures."]
    y = 74
    for line in lines:
        p.text((28, y), line, font(19), (40, 40, 40))
        y += 40
    return p


def tw_dialog():
    p = Picture(520, 300, (240, 240, 240))
    p.box((0, 0, 520, 30), (255, 255, 255))
    p.text((12, 7), "偏好設定", font(13, bold=True, face=TC), (30, 30, 30))
    lines = ["啟動時自動檢查軟體更新", "辨識完成後複製到剪貼簿", "預設儲存資料夾：我的文件",
             "介面語言：繁體中文（台灣）", "請確認網路連線後再試一次。"]
    y = 50
    for line in lines:
        p.text((24, y), line, font(14, face=TC), (40, 40, 40))
        y += 34
    p.box((300, 240, 390, 272), (255, 255, 255), radius=4, outline=(160, 160, 160))
    p.text((328, 247), "確定", font(13, face=TC), (30, 30, 30))
    p.box((404, 240, 494, 272), (255, 255, 255), radius=4, outline=(160, 160, 160))
    p.text((432, 247), "取消", font(13, face=TC), (30, 30, 30))
    return p


def tw_article():
    p = Picture(640, 250, (255, 255, 255))
    p.text((20, 16), "圖書館開放時間異動公告", font(20, bold=True, face=TC), (20, 20, 20))
    lines = ["因應年終盤點作業，本館將於12月20日暫停開放。",
             "借閱中的書籍到期日將自動延長至12月27日。",
             "線上預約與續借服務照常提供，不受影響。",
             "造成不便，敬請見諒。"]
    y = 60
    for line in lines:
        p.text((20, y), line, font(15, face=TC), (60, 60, 60))
        y += 32
    p.text((20, y + 8), "查看更多公告", font(14, face=TC), (25, 94, 181))
    return p


def tw_settings():
    p = Picture(600, 360, (246, 246, 246))
    p.box((0, 0, 600, 34), (255, 255, 255))
    p.text((14, 9), "系統設定", font(14, bold=True, face=TC), (30, 30, 30))
    for i, item in enumerate(["一般", "帳號", "通知", "隱私權"]):
        p.text((20, 56 + i * 36), item, font(14, face=TC), (60, 60, 60))
    p.draw.line((100, 34, 100, 360), fill=(220, 220, 220))
    fields = [("使用者名稱", "王小明"), ("電子郵件", "wang@example.com"), ("自動登出", "30 分鐘")]
    y = 56
    for label, value in fields:
        p.text((124, y), label, font(14, face=TC), (40, 40, 40))
        p.box((250, y - 6, 540, y + 22), (255, 255, 255), radius=3, outline=(180, 180, 180))
        p.draw.text((258, y), value, font=font(14, face=TC), fill=(40, 40, 40))
        p.lines[-1] = label + " " + value
        y += 44
    p.box((124, y + 2, 138, y + 16), (255, 255, 255), radius=2, outline=(120, 120, 120))
    p.text((146, y), "登入時顯示提醒訊息", font(14, face=TC), (40, 40, 40))
    p.text((124, y + 36), "變更將於重新啟動程式後生效。", font(13, face=TC), (110, 110, 110))
    p.box((346, 308, 436, 338), (255, 255, 255), radius=4, outline=(160, 160, 160))
    p.text((376, 314), "取消", font(13, face=TC), (30, 30, 30))
    p.box((450, 308, 540, 338), (0, 103, 192), radius=4)
    p.text((480, 314), "儲存", font(13, face=TC), (255, 255, 255))
    return p


def tw_notice():
    p = Picture(620, 320, (255, 255, 255))
    p.text((250, 18), "停水通知", font(22, bold=True, face=TC), (20, 20, 20))
    p.box((30, 64, 590, 206), (250, 250, 250), outline=(150, 150, 150))
    lines = ["因自來水管線汰換工程，本社區將於12月18日", "上午9時至下午5時停止供水，請住戶提前儲水。",
             "恢復供水初期水質可能混濁，請先放流數分鐘。"]
    y = 80
    for line in lines:
        p.text((50, y), line, font(16, face=TC), (40, 40, 40))
        y += 40
    p.text((50, 224), "如有疑問，請洽管理室：(02) 2345-6789", font(15, face=TC), (40, 40, 40))
    p.text((400, 268), "管理委員會　敬啟", font(15, face=TC), (40, 40, 40))
    return p


def mail_names():
    """An English mail with Chinese names and an address in it."""
    p = Picture(760, 330, (255, 255, 255))
    lines = ["From: Li Na 李娜 <li.na@example.com>", "To: Zhang Wei 张伟", "Subject: Meeting notes for Friday",
             "Hi Zhang Wei,", "Thanks for the update. Wang Fang 王芳 will join us on Friday at 3 pm.",
             "Please send the signed contract to Chen Jie 陈杰 before noon.",
             "The venue is 北京市海淀区 Zhongguancun Street 27, room 508.", "Best regards,", "Li Na 李娜"]
    y = 16
    for i, line in enumerate(lines):
        p.text((24, y), line, font(15), (30, 30, 30) if i > 2 else (90, 90, 90))
        y += 34 if i in (2, 6) else 28
    return p


def vertical_poem():
    """A poem set in columns, read top to bottom and right to left."""
    columns = ["床前明月光疑是地上霜", "举头望明月低头思故乡", "春眠不觉晓处处闻啼鸟", "夜来风雨声花落知多少"]
    p = Picture(60 * len(columns) + 40, 36 * 10 + 40, (250, 246, 236))
    for i, column in enumerate(columns):
        x = p.image.width - 50 - 60 * i
        for j, ch in enumerate(column):
            p.text((x, 20 + 36 * j), ch, font(28, serif=True), (30, 30, 30), record=False)
        p.lines.append(column)
    return p


def small_lines():
    """Interface text at 8 to 12 pixels, each line cropped to its ink."""
    text = "文件已保存到下载文件夹，共12页"
    pictures = {}
    for size in (8, 9, 10, 11, 12):
        p = Picture(16 * size + 20, size * 2 + 10, (255, 255, 255))
        p.text((4, 4), text, font(size), (20, 20, 20))
        p.image = p.image.crop(p.image.convert("L").point(lambda v: 255 if v < 200 else 0).getbbox())
        pictures["small_%dpx" % size] = p
    return pictures


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    pgm = "--pgm" in sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(12)
    pictures = {
        "ui_light": settings_dialog(False), "ui_dark": settings_dialog(True), "chat": chat(),
        "article": article(), "receipt": receipt(), "photo_page": photographed_page(rng),
        "menu_light": menu(False), "menu_dark": menu(True), "file_list": file_list(), "toast": toast(),
        "release_notes": release_notes(),
        "tw_dialog": tw_dialog(), "tw_article": tw_article(), "tw_settings": tw_settings(),
        "tw_notice": tw_notice(), "vertical_poem": vertical_poem(),
        "mail_names": mail_names(),
    }
    pictures.update(small_lines())
    for name, p in pictures.items():
        p.image.save(os.path.join(out, name + ".png"))
        if pgm:
            p.image.convert("L").save(os.path.join(out, name + ".pgm"))
        with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(p.lines) + "\n")


if __name__ == "__main__":
    main()
