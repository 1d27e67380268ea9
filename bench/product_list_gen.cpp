/*
 * Generates a reproducible CSV product list of Japanese shop items whose fields carry quoted
 * commas, doubled quotes, CR LF and LF breaks and ideographic spaces. write_product_list builds
 * the header and each row in UTF-8 with put_field's minimal quoting. It converts them to CP932
 * through append_cp932 when asked and writes to the stream in chunks of about 1 MiB. Each row
 * draws from its own Rng, made by row_rng from the seed and row index alone, so no row depends on
 * another. write_product_list_file writes to a side file and renames it into place once the whole
 * list is written.
 */
#include "product_list_gen.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "csv_io/shift_jis.h"

namespace mireldon {

namespace {

// splitmix64: small, fast and the same on every platform (the standard
// distributions are not), so a seed gives the same file everywhere.
struct Rng {
    std::uint64_t state;

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, n).
    std::uint32_t below(std::uint32_t n) {
        // Multiplies the top 32 bits of next() by n and keeps the high half, mapping them evenly
        // onto [0, n). For n = 10 and top bits 0x80000000 it gives (2^31 × 10) >> 32 = 5, and n =
        // 0 always gives 0.
        return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
    }
    // Both ends are included: between(1, 3) is 1 + below(3), so 1, 2 or 3.
    std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }
    // True in about p of 100 calls; percent(0) is never true and percent(100) always is.
    bool percent(std::uint32_t p) { return below(100) < p; }
    template <std::size_t N>
    std::string_view pick(const std::array<std::string_view, N>& list) {
        return list[below(N)];
    }
};

// Mixes the seed once, then XORs in the row index times a constant, so rows 0, 1, 2 start from
// different states; one output is drawn and dropped before the generator goes to the row. Because
// each row gets a fresh generator, changing the number or order of draws inside append_row changes
// that row's later fields but leaves every other row the same.
Rng row_rng(std::uint64_t seed, std::uint64_t row) {
    Rng mix{seed};
    std::uint64_t a = mix.next();
    Rng r{a ^ (row * 0xD1B54A32D192ED03ull)};
    r.next();
    return r;
}

using Words = std::string_view;

// Two of the ten entries are empty, so about one name in five has no prefix.
constexpr std::array<Words, 10> name_prefixes = {"【送料無料】",
                                                 "【ポイント10倍】",
                                                 "【期間限定】",
                                                 "【あす楽】",
                                                 "【公式】",
                                                 "【訳あり】",
                                                 "【新品】",
                                                 "",
                                                 "",
                                                 "★限定★"};
constexpr std::array<Words, 18> adjectives = {
    "国産",       "天然",         "無添加",   "高級",   "北海道産", "日本製",
    "手作り",     "オーガニック", "プロ仕様", "大容量", "お徳用",   "業務用",
    "職人仕上げ", "限定",         "人気",     "特選",   "京都",     "伝統の"};

struct Item {
    Words name;
    Words category;
    Words material;
};
// Category levels are separated by a single backslash in the output, and categories starting with
// 食品 get the 8 percent tax rate in append_row.
constexpr std::array<Item, 24> item_kinds = {{
    {"ヒノキまな板", "キッチン用品\\調理器具\\まな板", "天然木（ヒノキ）"},
    {"ステンレス包丁", "キッチン用品\\調理器具\\包丁", "ステンレス鋼"},
    {"土鍋", "キッチン用品\\鍋\\土鍋", "陶器"},
    {"湯呑み", "食器\\和食器\\湯呑み", "磁器"},
    {"急須", "食器\\和食器\\急須", "陶器"},
    {"緑茶", "食品\\お茶\\日本茶", "茶葉（静岡県産）"},
    {"ほうじ茶", "食品\\お茶\\日本茶", "茶葉（京都府産）"},
    {"コシヒカリ", "食品\\米\\白米", "うるち米（新潟県産）"},
    {"梅干し", "食品\\漬物\\梅干し", "梅、食塩、しそ"},
    {"味噌", "食品\\調味料\\味噌", "大豆、米、食塩"},
    {"醤油", "食品\\調味料\\醤油", "大豆、小麦、食塩"},
    {"昆布", "食品\\乾物\\昆布", "昆布（北海道産）"},
    {"かつお節", "食品\\乾物\\かつお節", "かつお"},
    {"今治タオル", "日用品\\タオル\\フェイスタオル", "綿100%"},
    {"座布団", "インテリア\\寝具\\座布団", "綿、ポリエステル"},
    {"羽毛布団", "インテリア\\寝具\\掛け布団", "ダウン90%、フェザー10%"},
    {"弁当箱", "キッチン用品\\弁当箱", "ポリプロピレン"},
    {"水筒", "キッチン用品\\水筒", "ステンレス鋼、シリコーン"},
    {"トートバッグ", "バッグ\\トートバッグ", "帆布（綿100%）"},
    {"エプロン", "日用品\\エプロン", "綿、麻"},
    {"靴下", "ファッション\\靴下", "綿、ナイロン、ポリウレタン"},
    {"Tシャツ", "ファッション\\トップス\\Tシャツ", "綿100%"},
    {"電気ケトル", "家電\\キッチン家電\\電気ケトル", "ステンレス鋼、樹脂"},
    {"LEDライト", "家電\\照明\\LEDライト", "アルミ、樹脂"},
}};
constexpr std::array<Words, 14> variants = {
    "大",       "小",    "Mサイズ",    "Lサイズ", "5kg", "500g",     "2個セット",
    "10枚入り", "3本組", "ギフト包装", "白",      "黒",  "ネイビー", "40cm"};
constexpr std::array<Words, 12> catch_copies = {
    "毎日の暮らしに、ちょっとした贅沢を。",
    "ギフトにも最適です！",
    "職人が一つ一つ丁寧に仕上げました",
    "数量限定、お早めに♪",
    "送料無料でお届けします",
    "ランキング入賞の人気商品",
    "リピーター続出！",
    "「本物」にこだわりました",
    "新生活応援セール中",
    "母の日・父の日の贈り物に",
    "お試し価格でご提供",
    "季節限定の味わい",
};
constexpr std::array<Words, 16> sentences = {
    "職人が一つ一つ丁寧に仕上げました。",
    "毎日の暮らしに、ちょっとした贅沢をお届けします。",
    "ギフトにも最適です。ラッピング、のし対応いたします。",
    "数量限定のため、お早めにお買い求めください。",
    "北海道の広大な大地で育った素材を使用しています。",
    "「毎日使える」をコンセプトに開発しました。",
    "お手入れも簡単で、長くお使いいただけます。",
    "在庫切れの際は、入荷までお時間をいただく場合がございます。",
    "モニターの発色の具合によって、実際のものと色が異なる場合があります。",
    "天然素材のため、色や木目が一つ一つ異なります。",
    "化学調味料、保存料は一切使用しておりません。",
    "昔ながらの製法で、じっくりと時間をかけて作りました。",
    "ご家族みんなで安心してお使いいただけます。",
    "Made in Japan. 品質には自信があります。",
    "贈り物に喜ばれる、上品な化粧箱入りです。",
    "開封後はお早めにお召し上がりください。",
};
constexpr std::array<Words, 6> notices = {
    "北海道・沖縄・離島へのお届けは別途送料がかかります。",
    "お届け日のご指定は、ご注文日より5日後以降でお願いいたします。",
    "画像はイメージです。実際の商品とは異なる場合がございます。",
    "メーカー取り寄せのため、発送まで1週間ほどお時間をいただきます。",
    "返品・交換は商品到着後7日以内にご連絡ください。",
    "ご注文が集中した場合、発送が遅れることがございます。",
};
constexpr std::array<Words, 6> storage = {
    "直射日光、高温多湿を避けて保存してください。",
    "冷暗所で保存してください。",
    "開封後は冷蔵庫で保存してください。",
    "湿気の少ない場所で保管してください。",
    "乾燥した場所で保管してください。",
    "火気の近くに置かないでください。",
};
constexpr std::array<Words, 20> surnames = {
    "佐藤", "鈴木", "高橋",   "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤",
    "吉田", "山田", "佐々木", "山口", "松本", "井上", "木村", "林",   "斎藤", "清水"};
constexpr std::array<Words, 10> given_names = {"太郎", "花子", "健一", "美咲", "翔太",
                                               "陽菜", "大輔", "由美", "誠",   "愛"};
constexpr std::array<Words, 8> shop_names = {"さくら", "山田", "ひのき", "日本橋",
                                             "みどり", "大和", "富士",   "北斗"};
constexpr std::array<Words, 5> company_forms = {"株式会社", "有限会社", "商店", "堂", "本舗"};
// An origin address together with the postal code head and area code that belong to it, so the
// address, postal code and fixed phone number of one row agree.
struct Place {
    Words prefecture;
    Words city;
    Words postal_head;   // first three digits of the postal code
    Words phone_prefix;  // area code
};
constexpr std::array<Place, 10> places = {{
    {"東京都", "千代田区丸の内", "100", "03"},
    {"大阪府", "大阪市北区梅田", "530", "06"},
    {"北海道", "札幌市中央区北一条西", "060", "011"},
    {"京都府", "京都市下京区四条通", "600", "075"},
    {"神奈川県", "横浜市西区みなとみらい", "220", "045"},
    {"愛知県", "名古屋市中村区名駅", "450", "052"},
    {"福岡県", "福岡市博多区博多駅前", "812", "092"},
    {"静岡県", "浜松市中区板屋町", "430", "053"},
    {"新潟県", "新潟市中央区万代", "950", "025"},
    {"長野県", "松本市中央", "390", "0263"},
}};
// Two of these hold ASCII double quotes, which put_field doubles inside a quoted field; the
// Japanese commas used here never force quoting.
constexpr std::array<Words, 6> remarks = {
    "ご注文後、3営業日以内に発送します。",
    "\"のし\"をご希望の方は、備考欄にご記入ください。",
    "色違い、サイズ違いもございます。",
    "予約商品です。発送は\"翌月上旬\"の予定です。",
    "メール便、代引き不可",
    "セット内容：本体1点、説明書1部、保証書1部",
};

void append_number(std::string& s, std::uint64_t n, int width = 0) {
    char buf[24];
    // A width of 0 means no padding, and width 7 turns 42 into 0000042. The 24-byte buffer holds
    // the 20 digits of the largest 64-bit value.
    int len = std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(n));
    s.append(buf, static_cast<std::size_t>(len));
}

void append_digits(std::string& s, Rng& rng, int count) {
    // Each digit takes its own draw, so a count of n advances the generator n times.
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + rng.below(10)));
}

// A CSV field, quoted only when it must be (as most exporters do).
void put_field(std::string& line, std::string_view value, bool first = false) {
    if (!first) line.push_back(',');
    // Quotes only when a comma, double quote, CR or LF appears; leading spaces and ideographic
    // spaces stay bare. Inside quotes each " is doubled, so ab"c becomes "ab""c".
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        line.append(value);
        return;
    }
    line.push_back('"');
    for (char c : value) {
        if (c == '"') line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

void append_ideographic_spaces(std::string& s, Rng& rng) {
    for (std::uint32_t i = rng.between(1, 3); i > 0; --i) s.append("\u3000");
}

void append_image_url(std::string& s, std::string_view code, std::uint32_t k) {
    s.append("https://image.example.jp/shop/img/");
    s.append(code);
    s.push_back('_');
    append_number(s, k);
    s.append(".jpg");
}

// The long description for computers: about 1 KB of HTML with attributes in
// double quotes and line breaks of both kinds.
void append_pc_description(std::string& s, Rng& rng, std::string_view code, const Item& item,
                           std::string_view full_name, const Place& place) {
    // Chosen once per description: CR LF in about 60 percent of rows, LF in the rest.
    bool crlf = rng.percent(60);
    auto nl = [&] {
        // Some editors leave mixed line ends; one in five breaks takes the other kind.
        bool use_crlf = rng.percent(20) ? !crlf : crlf;
        s.append(use_crlf ? "\r\n" : "\n");
    };
    // The attributes in double quotes and the breaks from nl() mean put_field always quotes this
    // field.
    s.append("<div class=\"item-desc\" style=\"font-size:14px; line-height:1.6;\">");
    nl();
    s.append("<h2>");
    s.append(full_name);
    s.append("</h2>");
    nl();
    s.append("<p>");
    for (std::uint32_t i = rng.between(4, 8); i > 0; --i) s.append(rng.pick(sentences));
    s.append("</p>");
    nl();
    s.append("<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\" width=\"100%\">");
    nl();
    // td runs after the opening cell tag is written, so its draws fall between the nl() draws of
    // the rows around it; reordering rows changes every later value in the row.
    auto row = [&](std::string_view th, auto&& td) {
        s.append("<tr><th>");
        s.append(th);
        s.append("</th><td>");
        td();
        s.append("</td></tr>");
        nl();
    };
    row("商品名", [&] { s.append(item.name); });
    row("内容量", [&] { s.append(rng.pick(variants)); });
    row("原材料", [&] { s.append(item.material); });
    row("サイズ", [&] {
        s.append("幅");
        append_number(s, rng.between(5, 90));
        s.append("cm×奥行");
        append_number(s, rng.between(5, 60));
        s.append("cm×高さ");
        append_number(s, rng.between(1, 40));
        s.append("cm");
    });
    row("産地", [&] { s.append(place.prefecture); });
    row("生産国", [&] { s.append(rng.percent(80) ? "日本" : "中国"); });
    row("賞味期限", [&] {
        s.append("製造日より");
        append_number(s, rng.between(30, 720));
        s.append("日");
    });
    row("保存方法", [&] { s.append(rng.pick(storage)); });
    row("配送方法", [&] { s.append(rng.percent(70) ? "宅配便（常温）" : "クール便（冷蔵）"); });
    s.append("</table>");
    nl();
    s.append("<p style=\"color:#c00;\">※");
    s.append(rng.pick(notices));
    s.append("</p>");
    nl();
    for (std::uint32_t k = 1, n = rng.between(1, 2); k <= n; ++k) {
        s.append("<img src=\"");
        append_image_url(s, code, k);
        s.append("\" alt=\"");
        s.append(item.name);
        s.append("\" width=\"600\"><br>");
        nl();
    }
    s.append("</div>");
}

// The shorter description for phones.
void append_sp_description(std::string& s, Rng& rng, std::string_view code, const Item& item) {
    // Always contains double quotes and LF breaks, so the field is quoted whenever present.
    s.append("<p><b>");
    s.append(item.name);
    s.append("</b></p>\n<p>");
    s.append(rng.pick(sentences));
    s.append("</p>\n<img src=\"");
    append_image_url(s, code, 1);
    s.append("\" width=\"100%\">");
}

void append_phone(std::string& s, Rng& rng, const Place& place) {
    // Cases 2 and 3 both take the fixed-line branch, so about half the numbers are fixed lines and
    // a quarter each are free dial and mobile.
    switch (rng.below(4)) {
        case 0:  // free dial
            s.append("0120-");
            append_digits(s, rng, 3);
            s.push_back('-');
            append_digits(s, rng, 3);
            break;
        case 1:  // mobile
            s.append(rng.percent(50) ? "090-" : "080-");
            append_digits(s, rng, 4);
            s.push_back('-');
            append_digits(s, rng, 4);
            break;
        default: {  // fixed line: area code and local number make ten digits
            s.append(place.phone_prefix);
            s.push_back('-');
            // Area code 03 leaves 8 local digits, written 03-xxxx-xxxx; 0263 leaves 6, written
            // 0263-xx-xxxx.
            int local = 10 - static_cast<int>(place.phone_prefix.size());
            append_digits(s, rng, local - 4);
            s.push_back('-');
            append_digits(s, rng, 4);
        }
    }
}

void append_jan(std::string& s, Rng& rng) {
    // Twelve digits: a fixed two-digit lead and ten random ones.
    std::string digits = "49";
    append_digits(digits, rng, 10);
    int sum = 0;
    // Positions 0, 2, 4 and so on weigh 1, and positions 1, 3, 5 weigh 3; the check digit tops the
    // sum up to a multiple of 10. For 490000000000 the sum is 4 + 27 = 31, giving 9, while a sum
    // ending in 0 gives 0.
    for (std::size_t i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
    digits.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
    s.append(digits);
}

// One record in UTF-8, ended by CR LF, appended to `line`.
void append_row(std::string& line, std::uint64_t seed, std::uint64_t index) {
    Rng rng = row_rng(seed, index);
    std::string v;
    v.reserve(2048);
    // The item and place are drawn first and feed several later fields, such as the category, the
    // tax rate, the address and the phone number.
    const Item& item = item_kinds[rng.below(item_kinds.size())];
    const Place& place = places[rng.below(places.size())];

    std::string code;
    append_number(code, index + 1, 7);  // leading zeros, as shops number their items
    put_field(line, code, true);

    v.clear();  // 商品番号
    v.append(rng.percent(50) ? "HN-" : "SKU");
    append_digits(v, rng, 5);
    if (rng.percent(40)) {
        v.push_back('-');
        v.push_back(static_cast<char>('A' + rng.below(6)));
    }
    put_field(line, v);

    std::string name;  // 商品名: commas and double quotes come up here
    name.append(rng.pick(name_prefixes));
    name.append(rng.pick(adjectives));
    name.append(" ");
    // Quoted shop names and the optional ", " before the variant are what make this field need
    // quoting in some rows.
    if (rng.percent(15)) {
        name.append("\"");
        name.append(rng.pick(shop_names));
        name.append("\" ");
    }
    name.append(item.name);
    name.append(rng.percent(30) ? ", " : " ");
    name.append(rng.pick(variants));
    put_field(line, name);

    v.clear();  // キャッチコピー
    // About 70 percent of rows get a catch copy, 15 percent only ideographic spaces and 15 percent
    // nothing.
    if (rng.percent(70)) {
        v.append(rng.pick(catch_copies));
    } else if (rng.percent(50)) {
        append_ideographic_spaces(v, rng);
    }
    put_field(line, v);

    // Gives 300 to 50,000 in steps of 100, lowered by 20 in about 60 percent of rows: 12 × 100 −
    // 20 = 1180.
    std::uint32_t price = rng.between(3, 500) * 100 - (rng.percent(60) ? 20 : 0);
    v.clear();  // 販売価格
    append_number(v, price);
    put_field(line, v);

    v.clear();  // 表示価格
    // When present, this is always 100 to 2,000 above the selling price.
    if (rng.percent(40)) append_number(v, price + rng.between(1, 20) * 100);
    put_field(line, v);

    bool food = item.category.starts_with("食品");
    put_field(line, food ? "8" : "10");            // 消費税率
    put_field(line, rng.percent(70) ? "0" : "1");  // 送料

    v.clear();  // 在庫数
    // Blank in about 10 percent of rows; of the rest, about one in ten is 0 and the others are 1
    // to 999.
    if (rng.percent(90)) append_number(v, rng.percent(10) ? 0 : rng.between(1, 999));
    put_field(line, v);

    v.clear();  // JANコード
    if (rng.percent(80)) append_jan(v, rng);
    put_field(line, v);

    v.clear();  // 商品画像URL: several, separated by blanks
    for (std::uint32_t k = 1, n = rng.between(1, 4); k <= n; ++k) {
        if (k > 1) v.push_back(' ');
        append_image_url(v, code, k);
    }
    put_field(line, v);

    v.clear();  // 商品ページURL
    if (rng.percent(90)) {
        v.append("https://www.example.jp/shop/item/");
        v.append(code);
        v.append("/?ref=list&sort=price");
    }
    put_field(line, v);

    v.clear();  // PC用商品説明文
    append_pc_description(v, rng, code, item, name, place);
    put_field(line, v);

    v.clear();  // スマートフォン用商品説明文
    if (rng.percent(75)) append_sp_description(v, rng, code, item);
    put_field(line, v);

    put_field(line, item.category);  // カテゴリ

    std::string_view shop = rng.pick(shop_names);
    std::string_view form = rng.pick(company_forms);
    v.clear();  // 販売元
    // The two corporate forms go before the shop name, the other three after it.
    if (form.starts_with("株式") || form.starts_with("有限")) {
        v.append(form);
        v.append(shop);
    } else {
        v.append(shop);
        v.append(form);
    }
    put_field(line, v);

    v.clear();  // 担当者名, often with an ideographic space between the names
    if (rng.percent(85)) {
        v.append(rng.pick(surnames));
        // The separator is U+3000 in about 60 percent of names, an ASCII space in 20 and nothing
        // in 20.
        v.append(rng.percent(60) ? "\u3000" : (rng.percent(50) ? " " : ""));
        v.append(rng.pick(given_names));
    }
    put_field(line, v);

    v.clear();  // 発送元郵便番号
    v.append(place.postal_head);
    v.push_back('-');
    append_digits(v, rng, 4);
    put_field(line, v);

    v.clear();  // 発送元住所
    v.append(place.prefecture);
    v.append(place.city);
    append_number(v, rng.between(1, 9));
    v.push_back('-');
    append_number(v, rng.between(1, 30));
    v.push_back('-');
    append_number(v, rng.between(1, 20));
    if (rng.percent(40)) {
        v.append("\u3000");
        v.append(shop);
        v.append("ビル");
        append_number(v, rng.between(2, 12));
        v.append("F");
    }
    put_field(line, v);

    v.clear();  // 問い合わせ電話番号
    append_phone(v, rng, place);
    put_field(line, v);

    v.clear();  // 備考: blank, only ideographic spaces, or text with commas and quotes
    // One draw splits the cases: 0–39 blank, 40–54 ideographic spaces, 55–99 a remark. About 30
    // percent of remarks get a second one after a bare LF.
    std::uint32_t r = rng.below(100);
    if (r < 40) {
    } else if (r < 55) {
        append_ideographic_spaces(v, rng);
    } else {
        v.append(rng.pick(remarks));
        if (rng.percent(30)) {
            v.append("\n");
            v.append(rng.pick(remarks));
        }
    }
    put_field(line, v);

    v.clear();  // 登録日
    append_number(v, rng.between(2019, 2025));
    v.push_back('/');
    append_number(v, rng.between(1, 12), 2);
    v.push_back('/');
    // Days stop at 28 so every month gives a real date; month, day and time fields are zero-padded
    // to two digits.
    append_number(v, rng.between(1, 28), 2);
    v.push_back(' ');
    append_number(v, rng.between(0, 23), 2);
    v.push_back(':');
    append_number(v, rng.between(0, 59), 2);
    v.push_back(':');
    append_number(v, rng.between(0, 59), 2);
    put_field(line, v);

    // Records end with CR LF even when their quoted fields contain a bare LF.
    line.append("\r\n");
}

void append_header(std::string& line) {
    bool first = true;
    for (const std::string& name : product_list_header()) {
        put_field(line, name, first);
        first = false;
    }
    line.append("\r\n");
}

// UTF-8 made by this file, turned into CP932 bytes. Every character the
// generator uses can be written in CP932; anything else is a fault here.
void append_cp932(std::string& out, std::string_view utf8) {
    // Reads well-formed UTF-8 only: the lead byte alone fixes the length, and continuation bytes
    // are not checked.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        unsigned char b = *p;
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++p;
            continue;
        }
        char32_t c;
        int len;
        if (b >= 0xF0) {
            c = b & 0x07u;
            len = 4;
        } else if (b >= 0xE0) {
            c = b & 0x0Fu;
            len = 3;
        } else {
            c = b & 0x1Fu;
            len = 2;
        }
        // For U+3000, bytes E3 80 80: the lead gives 3, then (3 << 6) | 0 = 0xC0, then (0xC0 << 6)
        // | 0 = 0x3000.
        for (int i = 1; i < len; ++i) c = (c << 6) | (p[i] & 0x3Fu);
        p += len;
        unsigned char bytes[2];
        // shift_jis_encode fills the two-byte array and returns how many bytes it wrote. A result
        // of 0 means no CP932 form, which stops the whole write with an exception.
        int n = shift_jis_encode(c, bytes);
        if (n == 0) {
            char msg[64];
            std::snprintf(msg, sizeof msg, "product list character U+%04X has no CP932 form",
                          static_cast<unsigned>(c));
            throw std::logic_error(msg);
        }
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
}

}  // namespace

// Built once on first call and shared; its 22 names follow the order in which append_row writes
// its fields.
const std::vector<std::string>& product_list_header() {
    static const std::vector<std::string> names = {"商品管理番号",   "商品番号",
                                                   "商品名",         "キャッチコピー",
                                                   "販売価格",       "表示価格",
                                                   "消費税率",       "送料",
                                                   "在庫数",         "JANコード",
                                                   "商品画像URL",    "商品ページURL",
                                                   "PC用商品説明文", "スマートフォン用商品説明文",
                                                   "カテゴリ",       "販売元",
                                                   "担当者名",       "発送元郵便番号",
                                                   "発送元住所",     "問い合わせ電話番号",
                                                   "備考",           "登録日"};
    return names;
}

std::uint64_t write_product_list(std::ostream& out, const ProductListOptions& options) {
    // Bytes pile up in buffer until at least 1,048,576 are waiting, then go to the stream in one
    // write. The reserve adds room for the record that crosses the mark.
    constexpr std::size_t flush_at = 1 << 20;
    bool cp932 = options.encoding == FileEncoding::ShiftJis;
    std::string utf8;
    std::string buffer;
    buffer.reserve(flush_at + 8192);
    std::uint64_t written = 0;
    // Moves the record just built in utf8 into buffer, converting it when writing CP932, so
    // written counts bytes in the output encoding.
    auto emit = [&] {
        if (cp932) {
            append_cp932(buffer, utf8);
        } else {
            buffer.append(utf8);
        }
        utf8.clear();
        if (buffer.size() >= flush_at) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            written += buffer.size();
            buffer.clear();
        }
    };
    append_header(utf8);
    emit();
    // With zero rows the file holds only the header line.
    for (std::uint64_t i = 0; i < options.rows; ++i) {
        append_row(utf8, options.seed, i);
        emit();
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    written += buffer.size();
    out.flush();
    // Write errors are noticed only here: the stream's failure state persists, so a chunk that
    // failed earlier still makes this throw.
    if (!out) throw std::runtime_error("writing the product list failed");
    return written;
}

std::uint64_t write_product_list_file(const std::filesystem::path& path,
                                      const ProductListOptions& options) {
    // list.csv is written as list.csv.partial, so a run that throws leaves the target untouched
    // and only the side file behind.
    std::filesystem::path partial = path;
    partial += ".partial";
    std::uint64_t bytes = 0;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot create " + partial.string());
        bytes = write_product_list(out, options);
    }
    // The ofstream was closed at the end of the block above, so the renamed file holds every byte;
    // an existing file at path is replaced.
    std::filesystem::rename(partial, path);
    return bytes;
}

}  // namespace mireldon
