#pragma once

// Who is credited in the About box, and the legal notice. The one place a
// vendor edits; every name here is a placeholder.
namespace quillfern::credits
{

inline constexpr const char* designerName = "Taro Yamada";
inline constexpr const char* designerNameJapanese = "山田 太郎";

inline constexpr const char* firstDistributor = "Example Distribution Ltd.";
inline constexpr const char* firstDistributorJapanese = "エグザンプル流通株式会社";
inline constexpr const char* secondDistributor = "Placeholder Trading Co.";
inline constexpr const char* secondDistributorJapanese = "プレースホルダー商事株式会社";

inline constexpr const char* makerKatakana = "コルヴィン・オーディオ";

inline constexpr const char* legalNotice =
    "Copyright (C) 2024 KORVIN-AUDIO, Example Distribution Ltd. & Placeholder Trading Co. "
    "Free software under the GNU GPL, version 3 or later.";

} // namespace quillfern::credits
