/*
 * Gives QML two kinds of text: the family names of the icon fonts, which registerFont() fills in
 * at run time, and the icon texts, which the member initialisers fix at construction. A screen
 * needs one of each, the family to pick the font and the icon text to pick the glyph in it. All
 * properties are CONSTANT and have no change signal, so the fonts have to be registered before QML
 * first reads a family name. An icon takes two entries, a Q_PROPERTY and a private member with the
 * same name behind "m_", and the two have to be changed together.
 */
#pragma once
// Icon-font table published to QML as "FaVariables": the family names of the three
// registered icon fonts and one constant one-character text per icon of those fonts.

#include <QObject>
#include <QString>

// The icon texts lie between U+F000 and U+F8FF, the range Unicode leaves for private use. No
// character there has a meaning outside the icon fonts, so a text from this table shows its icon
// only in an item whose font family is one of the three names below; in an ordinary text font it
// comes out as a missing glyph or as something unrelated. The strings are plain instance members,
// so a second object would carry its own copy of the whole table and its own, separately filled
// family names.
class FontAwesome : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString regular READ regular CONSTANT)
    Q_PROPERTY(QString solid READ solid CONSTANT)
    Q_PROPERTY(QString brands READ brands CONSTANT)
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QString fa_500px MEMBER m_fa_500px CONSTANT)
    Q_PROPERTY(QString fa_accessible_icon MEMBER m_fa_accessible_icon CONSTANT)
    Q_PROPERTY(QString fa_accusoft MEMBER m_fa_accusoft CONSTANT)
    Q_PROPERTY(QString fa_acquisitions_incorporated MEMBER m_fa_acquisitions_incorporated CONSTANT)
    Q_PROPERTY(QString fa_ad MEMBER m_fa_ad CONSTANT)
    Q_PROPERTY(QString fa_address_book MEMBER m_fa_address_book CONSTANT)
    Q_PROPERTY(QString fa_address_card MEMBER m_fa_address_card CONSTANT)
    Q_PROPERTY(QString fa_adjust MEMBER m_fa_adjust CONSTANT)
    Q_PROPERTY(QString fa_adn MEMBER m_fa_adn CONSTANT)
    Q_PROPERTY(QString fa_adobe MEMBER m_fa_adobe CONSTANT)
    Q_PROPERTY(QString fa_adversal MEMBER m_fa_adversal CONSTANT)
    Q_PROPERTY(QString fa_affiliatetheme MEMBER m_fa_affiliatetheme CONSTANT)
    Q_PROPERTY(QString fa_air_freshener MEMBER m_fa_air_freshener CONSTANT)
    Q_PROPERTY(QString fa_airbnb MEMBER m_fa_airbnb CONSTANT)
    Q_PROPERTY(QString fa_algolia MEMBER m_fa_algolia CONSTANT)
    Q_PROPERTY(QString fa_align_center MEMBER m_fa_align_center CONSTANT)
    Q_PROPERTY(QString fa_align_justify MEMBER m_fa_align_justify CONSTANT)
    Q_PROPERTY(QString fa_align_left MEMBER m_fa_align_left CONSTANT)
    Q_PROPERTY(QString fa_align_right MEMBER m_fa_align_right CONSTANT)
    Q_PROPERTY(QString fa_alipay MEMBER m_fa_alipay CONSTANT)
    Q_PROPERTY(QString fa_allergies MEMBER m_fa_allergies CONSTANT)
    Q_PROPERTY(QString fa_amazon MEMBER m_fa_amazon CONSTANT)
    Q_PROPERTY(QString fa_amazon_pay MEMBER m_fa_amazon_pay CONSTANT)
    Q_PROPERTY(QString fa_ambulance MEMBER m_fa_ambulance CONSTANT)
    Q_PROPERTY(QString fa_american_sign_language_interpreting MEMBER m_fa_american_sign_language_interpreting
                   CONSTANT)
    Q_PROPERTY(QString fa_amilia MEMBER m_fa_amilia CONSTANT)
    Q_PROPERTY(QString fa_anchor MEMBER m_fa_anchor CONSTANT)
    Q_PROPERTY(QString fa_android MEMBER m_fa_android CONSTANT)
    Q_PROPERTY(QString fa_angellist MEMBER m_fa_angellist CONSTANT)
    Q_PROPERTY(QString fa_angle_double_down MEMBER m_fa_angle_double_down CONSTANT)
    Q_PROPERTY(QString fa_angle_double_left MEMBER m_fa_angle_double_left CONSTANT)
    Q_PROPERTY(QString fa_angle_double_right MEMBER m_fa_angle_double_right CONSTANT)
    Q_PROPERTY(QString fa_angle_double_up MEMBER m_fa_angle_double_up CONSTANT)
    Q_PROPERTY(QString fa_angle_down MEMBER m_fa_angle_down CONSTANT)
    Q_PROPERTY(QString fa_angle_left MEMBER m_fa_angle_left CONSTANT)
    Q_PROPERTY(QString fa_angle_right MEMBER m_fa_angle_right CONSTANT)
    Q_PROPERTY(QString fa_angle_up MEMBER m_fa_angle_up CONSTANT)
    Q_PROPERTY(QString fa_angry MEMBER m_fa_angry CONSTANT)
    Q_PROPERTY(QString fa_angrycreative MEMBER m_fa_angrycreative CONSTANT)
    Q_PROPERTY(QString fa_angular MEMBER m_fa_angular CONSTANT)
    Q_PROPERTY(QString fa_ankh MEMBER m_fa_ankh CONSTANT)
    Q_PROPERTY(QString fa_app_store MEMBER m_fa_app_store CONSTANT)
    Q_PROPERTY(QString fa_app_store_ios MEMBER m_fa_app_store_ios CONSTANT)
    Q_PROPERTY(QString fa_apper MEMBER m_fa_apper CONSTANT)
    Q_PROPERTY(QString fa_apple MEMBER m_fa_apple CONSTANT)
    Q_PROPERTY(QString fa_apple_alt MEMBER m_fa_apple_alt CONSTANT)
    Q_PROPERTY(QString fa_apple_pay MEMBER m_fa_apple_pay CONSTANT)
    Q_PROPERTY(QString fa_archive MEMBER m_fa_archive CONSTANT)
    Q_PROPERTY(QString fa_archway MEMBER m_fa_archway CONSTANT)
    Q_PROPERTY(QString fa_arrow_alt_circle_down MEMBER m_fa_arrow_alt_circle_down CONSTANT)
    Q_PROPERTY(QString fa_arrow_alt_circle_left MEMBER m_fa_arrow_alt_circle_left CONSTANT)
    Q_PROPERTY(QString fa_arrow_alt_circle_right MEMBER m_fa_arrow_alt_circle_right CONSTANT)
    Q_PROPERTY(QString fa_arrow_alt_circle_up MEMBER m_fa_arrow_alt_circle_up CONSTANT)
    Q_PROPERTY(QString fa_arrow_circle_down MEMBER m_fa_arrow_circle_down CONSTANT)
    Q_PROPERTY(QString fa_arrow_circle_left MEMBER m_fa_arrow_circle_left CONSTANT)
    Q_PROPERTY(QString fa_arrow_circle_right MEMBER m_fa_arrow_circle_right CONSTANT)
    Q_PROPERTY(QString fa_arrow_circle_up MEMBER m_fa_arrow_circle_up CONSTANT)
    Q_PROPERTY(QString fa_arrow_down MEMBER m_fa_arrow_down CONSTANT)
    Q_PROPERTY(QString fa_arrow_left MEMBER m_fa_arrow_left CONSTANT)
    Q_PROPERTY(QString fa_arrow_right MEMBER m_fa_arrow_right CONSTANT)
    Q_PROPERTY(QString fa_arrow_up MEMBER m_fa_arrow_up CONSTANT)
    Q_PROPERTY(QString fa_arrows_alt MEMBER m_fa_arrows_alt CONSTANT)
    Q_PROPERTY(QString fa_arrows_alt_h MEMBER m_fa_arrows_alt_h CONSTANT)
    Q_PROPERTY(QString fa_arrows_alt_v MEMBER m_fa_arrows_alt_v CONSTANT)
    Q_PROPERTY(QString fa_artstation MEMBER m_fa_artstation CONSTANT)
    Q_PROPERTY(QString fa_assistive_listening_systems MEMBER m_fa_assistive_listening_systems CONSTANT)
    Q_PROPERTY(QString fa_asterisk MEMBER m_fa_asterisk CONSTANT)
    Q_PROPERTY(QString fa_asymmetrik MEMBER m_fa_asymmetrik CONSTANT)
    Q_PROPERTY(QString fa_at MEMBER m_fa_at CONSTANT)
    Q_PROPERTY(QString fa_atlas MEMBER m_fa_atlas CONSTANT)
    Q_PROPERTY(QString fa_atlassian MEMBER m_fa_atlassian CONSTANT)
    Q_PROPERTY(QString fa_atom MEMBER m_fa_atom CONSTANT)
    Q_PROPERTY(QString fa_audible MEMBER m_fa_audible CONSTANT)
    Q_PROPERTY(QString fa_audio_description MEMBER m_fa_audio_description CONSTANT)
    Q_PROPERTY(QString fa_autoprefixer MEMBER m_fa_autoprefixer CONSTANT)
    Q_PROPERTY(QString fa_avianex MEMBER m_fa_avianex CONSTANT)
    Q_PROPERTY(QString fa_aviato MEMBER m_fa_aviato CONSTANT)
    Q_PROPERTY(QString fa_award MEMBER m_fa_award CONSTANT)
    Q_PROPERTY(QString fa_aws MEMBER m_fa_aws CONSTANT)
    Q_PROPERTY(QString fa_baby MEMBER m_fa_baby CONSTANT)
    Q_PROPERTY(QString fa_baby_carriage MEMBER m_fa_baby_carriage CONSTANT)
    Q_PROPERTY(QString fa_backspace MEMBER m_fa_backspace CONSTANT)
    Q_PROPERTY(QString fa_backward MEMBER m_fa_backward CONSTANT)
    Q_PROPERTY(QString fa_bacon MEMBER m_fa_bacon CONSTANT)
    Q_PROPERTY(QString fa_balance_scale MEMBER m_fa_balance_scale CONSTANT)
    Q_PROPERTY(QString fa_balance_scale_left MEMBER m_fa_balance_scale_left CONSTANT)
    Q_PROPERTY(QString fa_balance_scale_right MEMBER m_fa_balance_scale_right CONSTANT)
    Q_PROPERTY(QString fa_ban MEMBER m_fa_ban CONSTANT)
    Q_PROPERTY(QString fa_band_aid MEMBER m_fa_band_aid CONSTANT)
    Q_PROPERTY(QString fa_bandcamp MEMBER m_fa_bandcamp CONSTANT)
    Q_PROPERTY(QString fa_barcode MEMBER m_fa_barcode CONSTANT)
    Q_PROPERTY(QString fa_bars MEMBER m_fa_bars CONSTANT)
    Q_PROPERTY(QString fa_baseball_ball MEMBER m_fa_baseball_ball CONSTANT)
    Q_PROPERTY(QString fa_basketball_ball MEMBER m_fa_basketball_ball CONSTANT)
    Q_PROPERTY(QString fa_bath MEMBER m_fa_bath CONSTANT)
    Q_PROPERTY(QString fa_battery_empty MEMBER m_fa_battery_empty CONSTANT)
    Q_PROPERTY(QString fa_battery_full MEMBER m_fa_battery_full CONSTANT)
    Q_PROPERTY(QString fa_battery_half MEMBER m_fa_battery_half CONSTANT)
    Q_PROPERTY(QString fa_battery_quarter MEMBER m_fa_battery_quarter CONSTANT)
    Q_PROPERTY(QString fa_battery_three_quarters MEMBER m_fa_battery_three_quarters CONSTANT)
    Q_PROPERTY(QString fa_battle_net MEMBER m_fa_battle_net CONSTANT)
    Q_PROPERTY(QString fa_bed MEMBER m_fa_bed CONSTANT)
    Q_PROPERTY(QString fa_beer MEMBER m_fa_beer CONSTANT)
    Q_PROPERTY(QString fa_behance MEMBER m_fa_behance CONSTANT)
    Q_PROPERTY(QString fa_behance_square MEMBER m_fa_behance_square CONSTANT)
    Q_PROPERTY(QString fa_bell MEMBER m_fa_bell CONSTANT)
    Q_PROPERTY(QString fa_bell_slash MEMBER m_fa_bell_slash CONSTANT)
    Q_PROPERTY(QString fa_bezier_curve MEMBER m_fa_bezier_curve CONSTANT)
    Q_PROPERTY(QString fa_bible MEMBER m_fa_bible CONSTANT)
    Q_PROPERTY(QString fa_bicycle MEMBER m_fa_bicycle CONSTANT)
    Q_PROPERTY(QString fa_biking MEMBER m_fa_biking CONSTANT)
    Q_PROPERTY(QString fa_bimobject MEMBER m_fa_bimobject CONSTANT)
    Q_PROPERTY(QString fa_binoculars MEMBER m_fa_binoculars CONSTANT)
    Q_PROPERTY(QString fa_biohazard MEMBER m_fa_biohazard CONSTANT)
    Q_PROPERTY(QString fa_birthday_cake MEMBER m_fa_birthday_cake CONSTANT)
    Q_PROPERTY(QString fa_bitbucket MEMBER m_fa_bitbucket CONSTANT)
    Q_PROPERTY(QString fa_bitcoin MEMBER m_fa_bitcoin CONSTANT)
    Q_PROPERTY(QString fa_bity MEMBER m_fa_bity CONSTANT)
    Q_PROPERTY(QString fa_black_tie MEMBER m_fa_black_tie CONSTANT)
    Q_PROPERTY(QString fa_blackberry MEMBER m_fa_blackberry CONSTANT)
    Q_PROPERTY(QString fa_blender MEMBER m_fa_blender CONSTANT)
    Q_PROPERTY(QString fa_blender_phone MEMBER m_fa_blender_phone CONSTANT)
    Q_PROPERTY(QString fa_blind MEMBER m_fa_blind CONSTANT)
    Q_PROPERTY(QString fa_blog MEMBER m_fa_blog CONSTANT)
    Q_PROPERTY(QString fa_blogger MEMBER m_fa_blogger CONSTANT)
    Q_PROPERTY(QString fa_blogger_b MEMBER m_fa_blogger_b CONSTANT)
    Q_PROPERTY(QString fa_bluetooth MEMBER m_fa_bluetooth CONSTANT)
    Q_PROPERTY(QString fa_bluetooth_b MEMBER m_fa_bluetooth_b CONSTANT)
    Q_PROPERTY(QString fa_bold MEMBER m_fa_bold CONSTANT)
    Q_PROPERTY(QString fa_bolt MEMBER m_fa_bolt CONSTANT)
    Q_PROPERTY(QString fa_bomb MEMBER m_fa_bomb CONSTANT)
    Q_PROPERTY(QString fa_bone MEMBER m_fa_bone CONSTANT)
    Q_PROPERTY(QString fa_bong MEMBER m_fa_bong CONSTANT)
    Q_PROPERTY(QString fa_book MEMBER m_fa_book CONSTANT)
    Q_PROPERTY(QString fa_book_dead MEMBER m_fa_book_dead CONSTANT)
    Q_PROPERTY(QString fa_book_medical MEMBER m_fa_book_medical CONSTANT)
    Q_PROPERTY(QString fa_book_open MEMBER m_fa_book_open CONSTANT)
    Q_PROPERTY(QString fa_book_reader MEMBER m_fa_book_reader CONSTANT)
    Q_PROPERTY(QString fa_bookmark MEMBER m_fa_bookmark CONSTANT)
    Q_PROPERTY(QString fa_bootstrap MEMBER m_fa_bootstrap CONSTANT)
    Q_PROPERTY(QString fa_border_all MEMBER m_fa_border_all CONSTANT)
    Q_PROPERTY(QString fa_border_none MEMBER m_fa_border_none CONSTANT)
    Q_PROPERTY(QString fa_border_style MEMBER m_fa_border_style CONSTANT)
    Q_PROPERTY(QString fa_bowling_ball MEMBER m_fa_bowling_ball CONSTANT)
    Q_PROPERTY(QString fa_box MEMBER m_fa_box CONSTANT)
    Q_PROPERTY(QString fa_box_open MEMBER m_fa_box_open CONSTANT)
    Q_PROPERTY(QString fa_boxes MEMBER m_fa_boxes CONSTANT)
    Q_PROPERTY(QString fa_braille MEMBER m_fa_braille CONSTANT)
    Q_PROPERTY(QString fa_brain MEMBER m_fa_brain CONSTANT)
    Q_PROPERTY(QString fa_bread_slice MEMBER m_fa_bread_slice CONSTANT)
    Q_PROPERTY(QString fa_briefcase MEMBER m_fa_briefcase CONSTANT)
    Q_PROPERTY(QString fa_briefcase_medical MEMBER m_fa_briefcase_medical CONSTANT)
    Q_PROPERTY(QString fa_broadcast_tower MEMBER m_fa_broadcast_tower CONSTANT)
    Q_PROPERTY(QString fa_broom MEMBER m_fa_broom CONSTANT)
    Q_PROPERTY(QString fa_brush MEMBER m_fa_brush CONSTANT)
    Q_PROPERTY(QString fa_btc MEMBER m_fa_btc CONSTANT)
    Q_PROPERTY(QString fa_buffer MEMBER m_fa_buffer CONSTANT)
    Q_PROPERTY(QString fa_bug MEMBER m_fa_bug CONSTANT)
    Q_PROPERTY(QString fa_building MEMBER m_fa_building CONSTANT)
    Q_PROPERTY(QString fa_bullhorn MEMBER m_fa_bullhorn CONSTANT)
    Q_PROPERTY(QString fa_bullseye MEMBER m_fa_bullseye CONSTANT)
    Q_PROPERTY(QString fa_burn MEMBER m_fa_burn CONSTANT)
    Q_PROPERTY(QString fa_buromobelexperte MEMBER m_fa_buromobelexperte CONSTANT)
    Q_PROPERTY(QString fa_bus MEMBER m_fa_bus CONSTANT)
    Q_PROPERTY(QString fa_bus_alt MEMBER m_fa_bus_alt CONSTANT)
    Q_PROPERTY(QString fa_business_time MEMBER m_fa_business_time CONSTANT)
    Q_PROPERTY(QString fa_buy_n_large MEMBER m_fa_buy_n_large CONSTANT)
    Q_PROPERTY(QString fa_buysellads MEMBER m_fa_buysellads CONSTANT)
    Q_PROPERTY(QString fa_calculator MEMBER m_fa_calculator CONSTANT)
    Q_PROPERTY(QString fa_calendar MEMBER m_fa_calendar CONSTANT)
    Q_PROPERTY(QString fa_calendar_alt MEMBER m_fa_calendar_alt CONSTANT)
    Q_PROPERTY(QString fa_calendar_check MEMBER m_fa_calendar_check CONSTANT)
    Q_PROPERTY(QString fa_calendar_day MEMBER m_fa_calendar_day CONSTANT)
    Q_PROPERTY(QString fa_calendar_minus MEMBER m_fa_calendar_minus CONSTANT)
    Q_PROPERTY(QString fa_calendar_plus MEMBER m_fa_calendar_plus CONSTANT)
    Q_PROPERTY(QString fa_calendar_times MEMBER m_fa_calendar_times CONSTANT)
    Q_PROPERTY(QString fa_calendar_week MEMBER m_fa_calendar_week CONSTANT)
    Q_PROPERTY(QString fa_camera MEMBER m_fa_camera CONSTANT)
    Q_PROPERTY(QString fa_camera_retro MEMBER m_fa_camera_retro CONSTANT)
    Q_PROPERTY(QString fa_campground MEMBER m_fa_campground CONSTANT)
    Q_PROPERTY(QString fa_canadian_maple_leaf MEMBER m_fa_canadian_maple_leaf CONSTANT)
    Q_PROPERTY(QString fa_candy_cane MEMBER m_fa_candy_cane CONSTANT)
    Q_PROPERTY(QString fa_cannabis MEMBER m_fa_cannabis CONSTANT)
    Q_PROPERTY(QString fa_capsules MEMBER m_fa_capsules CONSTANT)
    Q_PROPERTY(QString fa_car MEMBER m_fa_car CONSTANT)
    Q_PROPERTY(QString fa_car_alt MEMBER m_fa_car_alt CONSTANT)
    Q_PROPERTY(QString fa_car_battery MEMBER m_fa_car_battery CONSTANT)
    Q_PROPERTY(QString fa_car_crash MEMBER m_fa_car_crash CONSTANT)
    Q_PROPERTY(QString fa_car_side MEMBER m_fa_car_side CONSTANT)
    Q_PROPERTY(QString fa_caret_down MEMBER m_fa_caret_down CONSTANT)
    Q_PROPERTY(QString fa_caret_left MEMBER m_fa_caret_left CONSTANT)
    Q_PROPERTY(QString fa_caret_right MEMBER m_fa_caret_right CONSTANT)
    Q_PROPERTY(QString fa_caret_square_down MEMBER m_fa_caret_square_down CONSTANT)
    Q_PROPERTY(QString fa_caret_square_left MEMBER m_fa_caret_square_left CONSTANT)
    Q_PROPERTY(QString fa_caret_square_right MEMBER m_fa_caret_square_right CONSTANT)
    Q_PROPERTY(QString fa_caret_square_up MEMBER m_fa_caret_square_up CONSTANT)
    Q_PROPERTY(QString fa_caret_up MEMBER m_fa_caret_up CONSTANT)
    Q_PROPERTY(QString fa_carrot MEMBER m_fa_carrot CONSTANT)
    Q_PROPERTY(QString fa_cart_arrow_down MEMBER m_fa_cart_arrow_down CONSTANT)
    Q_PROPERTY(QString fa_cart_plus MEMBER m_fa_cart_plus CONSTANT)
    Q_PROPERTY(QString fa_cash_register MEMBER m_fa_cash_register CONSTANT)
    Q_PROPERTY(QString fa_cat MEMBER m_fa_cat CONSTANT)
    Q_PROPERTY(QString fa_cc_amazon_pay MEMBER m_fa_cc_amazon_pay CONSTANT)
    Q_PROPERTY(QString fa_cc_amex MEMBER m_fa_cc_amex CONSTANT)
    Q_PROPERTY(QString fa_cc_apple_pay MEMBER m_fa_cc_apple_pay CONSTANT)
    Q_PROPERTY(QString fa_cc_diners_club MEMBER m_fa_cc_diners_club CONSTANT)
    Q_PROPERTY(QString fa_cc_discover MEMBER m_fa_cc_discover CONSTANT)
    Q_PROPERTY(QString fa_cc_jcb MEMBER m_fa_cc_jcb CONSTANT)
    Q_PROPERTY(QString fa_cc_mastercard MEMBER m_fa_cc_mastercard CONSTANT)
    Q_PROPERTY(QString fa_cc_paypal MEMBER m_fa_cc_paypal CONSTANT)
    Q_PROPERTY(QString fa_cc_stripe MEMBER m_fa_cc_stripe CONSTANT)
    Q_PROPERTY(QString fa_cc_visa MEMBER m_fa_cc_visa CONSTANT)
    Q_PROPERTY(QString fa_centercode MEMBER m_fa_centercode CONSTANT)
    Q_PROPERTY(QString fa_centos MEMBER m_fa_centos CONSTANT)
    Q_PROPERTY(QString fa_certificate MEMBER m_fa_certificate CONSTANT)
    Q_PROPERTY(QString fa_chair MEMBER m_fa_chair CONSTANT)
    Q_PROPERTY(QString fa_chalkboard MEMBER m_fa_chalkboard CONSTANT)
    Q_PROPERTY(QString fa_chalkboard_teacher MEMBER m_fa_chalkboard_teacher CONSTANT)
    Q_PROPERTY(QString fa_charging_station MEMBER m_fa_charging_station CONSTANT)
    Q_PROPERTY(QString fa_chart_area MEMBER m_fa_chart_area CONSTANT)
    Q_PROPERTY(QString fa_chart_bar MEMBER m_fa_chart_bar CONSTANT)
    Q_PROPERTY(QString fa_chart_line MEMBER m_fa_chart_line CONSTANT)
    Q_PROPERTY(QString fa_chart_pie MEMBER m_fa_chart_pie CONSTANT)
    Q_PROPERTY(QString fa_check MEMBER m_fa_check CONSTANT)
    Q_PROPERTY(QString fa_check_circle MEMBER m_fa_check_circle CONSTANT)
    Q_PROPERTY(QString fa_check_double MEMBER m_fa_check_double CONSTANT)
    Q_PROPERTY(QString fa_check_square MEMBER m_fa_check_square CONSTANT)
    Q_PROPERTY(QString fa_cheese MEMBER m_fa_cheese CONSTANT)
    Q_PROPERTY(QString fa_chess MEMBER m_fa_chess CONSTANT)
    Q_PROPERTY(QString fa_chess_bishop MEMBER m_fa_chess_bishop CONSTANT)
    Q_PROPERTY(QString fa_chess_board MEMBER m_fa_chess_board CONSTANT)
    Q_PROPERTY(QString fa_chess_king MEMBER m_fa_chess_king CONSTANT)
    Q_PROPERTY(QString fa_chess_knight MEMBER m_fa_chess_knight CONSTANT)
    Q_PROPERTY(QString fa_chess_pawn MEMBER m_fa_chess_pawn CONSTANT)
    Q_PROPERTY(QString fa_chess_queen MEMBER m_fa_chess_queen CONSTANT)
    Q_PROPERTY(QString fa_chess_rook MEMBER m_fa_chess_rook CONSTANT)
    Q_PROPERTY(QString fa_chevron_circle_down MEMBER m_fa_chevron_circle_down CONSTANT)
    Q_PROPERTY(QString fa_chevron_circle_left MEMBER m_fa_chevron_circle_left CONSTANT)
    Q_PROPERTY(QString fa_chevron_circle_right MEMBER m_fa_chevron_circle_right CONSTANT)
    Q_PROPERTY(QString fa_chevron_circle_up MEMBER m_fa_chevron_circle_up CONSTANT)
    Q_PROPERTY(QString fa_chevron_down MEMBER m_fa_chevron_down CONSTANT)
    Q_PROPERTY(QString fa_chevron_left MEMBER m_fa_chevron_left CONSTANT)
    Q_PROPERTY(QString fa_chevron_right MEMBER m_fa_chevron_right CONSTANT)
    Q_PROPERTY(QString fa_chevron_up MEMBER m_fa_chevron_up CONSTANT)
    Q_PROPERTY(QString fa_child MEMBER m_fa_child CONSTANT)
    Q_PROPERTY(QString fa_chrome MEMBER m_fa_chrome CONSTANT)
    Q_PROPERTY(QString fa_chromecast MEMBER m_fa_chromecast CONSTANT)
    Q_PROPERTY(QString fa_church MEMBER m_fa_church CONSTANT)
    Q_PROPERTY(QString fa_circle MEMBER m_fa_circle CONSTANT)
    Q_PROPERTY(QString fa_circle_notch MEMBER m_fa_circle_notch CONSTANT)
    Q_PROPERTY(QString fa_city MEMBER m_fa_city CONSTANT)
    Q_PROPERTY(QString fa_clinic_medical MEMBER m_fa_clinic_medical CONSTANT)
    Q_PROPERTY(QString fa_clipboard MEMBER m_fa_clipboard CONSTANT)
    Q_PROPERTY(QString fa_clipboard_check MEMBER m_fa_clipboard_check CONSTANT)
    Q_PROPERTY(QString fa_clipboard_list MEMBER m_fa_clipboard_list CONSTANT)
    Q_PROPERTY(QString fa_clock MEMBER m_fa_clock CONSTANT)
    Q_PROPERTY(QString fa_clone MEMBER m_fa_clone CONSTANT)
    Q_PROPERTY(QString fa_closed_captioning MEMBER m_fa_closed_captioning CONSTANT)
    Q_PROPERTY(QString fa_cloud MEMBER m_fa_cloud CONSTANT)
    Q_PROPERTY(QString fa_cloud_download_alt MEMBER m_fa_cloud_download_alt CONSTANT)
    Q_PROPERTY(QString fa_cloud_meatball MEMBER m_fa_cloud_meatball CONSTANT)
    Q_PROPERTY(QString fa_cloud_moon MEMBER m_fa_cloud_moon CONSTANT)
    Q_PROPERTY(QString fa_cloud_moon_rain MEMBER m_fa_cloud_moon_rain CONSTANT)
    Q_PROPERTY(QString fa_cloud_rain MEMBER m_fa_cloud_rain CONSTANT)
    Q_PROPERTY(QString fa_cloud_showers_heavy MEMBER m_fa_cloud_showers_heavy CONSTANT)
    Q_PROPERTY(QString fa_cloud_sun MEMBER m_fa_cloud_sun CONSTANT)
    Q_PROPERTY(QString fa_cloud_sun_rain MEMBER m_fa_cloud_sun_rain CONSTANT)
    Q_PROPERTY(QString fa_cloud_upload_alt MEMBER m_fa_cloud_upload_alt CONSTANT)
    Q_PROPERTY(QString fa_cloudscale MEMBER m_fa_cloudscale CONSTANT)
    Q_PROPERTY(QString fa_cloudsmith MEMBER m_fa_cloudsmith CONSTANT)
    Q_PROPERTY(QString fa_cloudversify MEMBER m_fa_cloudversify CONSTANT)
    Q_PROPERTY(QString fa_cocktail MEMBER m_fa_cocktail CONSTANT)
    Q_PROPERTY(QString fa_code MEMBER m_fa_code CONSTANT)
    Q_PROPERTY(QString fa_code_branch MEMBER m_fa_code_branch CONSTANT)
    Q_PROPERTY(QString fa_codepen MEMBER m_fa_codepen CONSTANT)
    Q_PROPERTY(QString fa_codiepie MEMBER m_fa_codiepie CONSTANT)
    Q_PROPERTY(QString fa_coffee MEMBER m_fa_coffee CONSTANT)
    Q_PROPERTY(QString fa_cog MEMBER m_fa_cog CONSTANT)
    Q_PROPERTY(QString fa_cogs MEMBER m_fa_cogs CONSTANT)
    Q_PROPERTY(QString fa_coins MEMBER m_fa_coins CONSTANT)
    Q_PROPERTY(QString fa_columns MEMBER m_fa_columns CONSTANT)
    Q_PROPERTY(QString fa_comment MEMBER m_fa_comment CONSTANT)
    Q_PROPERTY(QString fa_comment_alt MEMBER m_fa_comment_alt CONSTANT)
    Q_PROPERTY(QString fa_comment_dollar MEMBER m_fa_comment_dollar CONSTANT)
    Q_PROPERTY(QString fa_comment_dots MEMBER m_fa_comment_dots CONSTANT)
    Q_PROPERTY(QString fa_comment_medical MEMBER m_fa_comment_medical CONSTANT)
    Q_PROPERTY(QString fa_comment_slash MEMBER m_fa_comment_slash CONSTANT)
    Q_PROPERTY(QString fa_comments MEMBER m_fa_comments CONSTANT)
    Q_PROPERTY(QString fa_comments_dollar MEMBER m_fa_comments_dollar CONSTANT)
    Q_PROPERTY(QString fa_compact_disc MEMBER m_fa_compact_disc CONSTANT)
    Q_PROPERTY(QString fa_compass MEMBER m_fa_compass CONSTANT)
    Q_PROPERTY(QString fa_compress MEMBER m_fa_compress CONSTANT)
    Q_PROPERTY(QString fa_compress_arrows_alt MEMBER m_fa_compress_arrows_alt CONSTANT)
    Q_PROPERTY(QString fa_concierge_bell MEMBER m_fa_concierge_bell CONSTANT)
    Q_PROPERTY(QString fa_confluence MEMBER m_fa_confluence CONSTANT)
    Q_PROPERTY(QString fa_connectdevelop MEMBER m_fa_connectdevelop CONSTANT)
    Q_PROPERTY(QString fa_contao MEMBER m_fa_contao CONSTANT)
    Q_PROPERTY(QString fa_cookie MEMBER m_fa_cookie CONSTANT)
    Q_PROPERTY(QString fa_cookie_bite MEMBER m_fa_cookie_bite CONSTANT)
    Q_PROPERTY(QString fa_copy MEMBER m_fa_copy CONSTANT)
    Q_PROPERTY(QString fa_copyright MEMBER m_fa_copyright CONSTANT)
    Q_PROPERTY(QString fa_cotton_bureau MEMBER m_fa_cotton_bureau CONSTANT)
    Q_PROPERTY(QString fa_couch MEMBER m_fa_couch CONSTANT)
    Q_PROPERTY(QString fa_cpanel MEMBER m_fa_cpanel CONSTANT)
    Q_PROPERTY(QString fa_creative_commons MEMBER m_fa_creative_commons CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_by MEMBER m_fa_creative_commons_by CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_nc MEMBER m_fa_creative_commons_nc CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_nc_eu MEMBER m_fa_creative_commons_nc_eu CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_nc_jp MEMBER m_fa_creative_commons_nc_jp CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_nd MEMBER m_fa_creative_commons_nd CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_pd MEMBER m_fa_creative_commons_pd CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_pd_alt MEMBER m_fa_creative_commons_pd_alt CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_remix MEMBER m_fa_creative_commons_remix CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_sa MEMBER m_fa_creative_commons_sa CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_sampling MEMBER m_fa_creative_commons_sampling CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_sampling_plus MEMBER m_fa_creative_commons_sampling_plus CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_share MEMBER m_fa_creative_commons_share CONSTANT)
    Q_PROPERTY(QString fa_creative_commons_zero MEMBER m_fa_creative_commons_zero CONSTANT)
    Q_PROPERTY(QString fa_credit_card MEMBER m_fa_credit_card CONSTANT)
    Q_PROPERTY(QString fa_critical_role MEMBER m_fa_critical_role CONSTANT)
    Q_PROPERTY(QString fa_crop MEMBER m_fa_crop CONSTANT)
    Q_PROPERTY(QString fa_crop_alt MEMBER m_fa_crop_alt CONSTANT)
    Q_PROPERTY(QString fa_cross MEMBER m_fa_cross CONSTANT)
    Q_PROPERTY(QString fa_crosshairs MEMBER m_fa_crosshairs CONSTANT)
    Q_PROPERTY(QString fa_crow MEMBER m_fa_crow CONSTANT)
    Q_PROPERTY(QString fa_crown MEMBER m_fa_crown CONSTANT)
    Q_PROPERTY(QString fa_crutch MEMBER m_fa_crutch CONSTANT)
    Q_PROPERTY(QString fa_css3 MEMBER m_fa_css3 CONSTANT)
    Q_PROPERTY(QString fa_css3_alt MEMBER m_fa_css3_alt CONSTANT)
    Q_PROPERTY(QString fa_cube MEMBER m_fa_cube CONSTANT)
    Q_PROPERTY(QString fa_cubes MEMBER m_fa_cubes CONSTANT)
    Q_PROPERTY(QString fa_cut MEMBER m_fa_cut CONSTANT)
    Q_PROPERTY(QString fa_cuttlefish MEMBER m_fa_cuttlefish CONSTANT)
    Q_PROPERTY(QString fa_d_and_d MEMBER m_fa_d_and_d CONSTANT)
    Q_PROPERTY(QString fa_d_and_d_beyond MEMBER m_fa_d_and_d_beyond CONSTANT)
    Q_PROPERTY(QString fa_dashcube MEMBER m_fa_dashcube CONSTANT)
    Q_PROPERTY(QString fa_database MEMBER m_fa_database CONSTANT)
    Q_PROPERTY(QString fa_deaf MEMBER m_fa_deaf CONSTANT)
    Q_PROPERTY(QString fa_delicious MEMBER m_fa_delicious CONSTANT)
    Q_PROPERTY(QString fa_democrat MEMBER m_fa_democrat CONSTANT)
    Q_PROPERTY(QString fa_deploydog MEMBER m_fa_deploydog CONSTANT)
    Q_PROPERTY(QString fa_deskpro MEMBER m_fa_deskpro CONSTANT)
    Q_PROPERTY(QString fa_desktop MEMBER m_fa_desktop CONSTANT)
    Q_PROPERTY(QString fa_dev MEMBER m_fa_dev CONSTANT)
    Q_PROPERTY(QString fa_deviantart MEMBER m_fa_deviantart CONSTANT)
    Q_PROPERTY(QString fa_dharmachakra MEMBER m_fa_dharmachakra CONSTANT)
    Q_PROPERTY(QString fa_dhl MEMBER m_fa_dhl CONSTANT)
    Q_PROPERTY(QString fa_diagnoses MEMBER m_fa_diagnoses CONSTANT)
    Q_PROPERTY(QString fa_diaspora MEMBER m_fa_diaspora CONSTANT)
    Q_PROPERTY(QString fa_dice MEMBER m_fa_dice CONSTANT)
    Q_PROPERTY(QString fa_dice_d20 MEMBER m_fa_dice_d20 CONSTANT)
    Q_PROPERTY(QString fa_dice_d6 MEMBER m_fa_dice_d6 CONSTANT)
    Q_PROPERTY(QString fa_dice_five MEMBER m_fa_dice_five CONSTANT)
    Q_PROPERTY(QString fa_dice_four MEMBER m_fa_dice_four CONSTANT)
    Q_PROPERTY(QString fa_dice_one MEMBER m_fa_dice_one CONSTANT)
    Q_PROPERTY(QString fa_dice_six MEMBER m_fa_dice_six CONSTANT)
    Q_PROPERTY(QString fa_dice_three MEMBER m_fa_dice_three CONSTANT)
    Q_PROPERTY(QString fa_dice_two MEMBER m_fa_dice_two CONSTANT)
    Q_PROPERTY(QString fa_digg MEMBER m_fa_digg CONSTANT)
    Q_PROPERTY(QString fa_digital_ocean MEMBER m_fa_digital_ocean CONSTANT)
    Q_PROPERTY(QString fa_digital_tachograph MEMBER m_fa_digital_tachograph CONSTANT)
    Q_PROPERTY(QString fa_directions MEMBER m_fa_directions CONSTANT)
    Q_PROPERTY(QString fa_discord MEMBER m_fa_discord CONSTANT)
    Q_PROPERTY(QString fa_discourse MEMBER m_fa_discourse CONSTANT)
    Q_PROPERTY(QString fa_divide MEMBER m_fa_divide CONSTANT)
    Q_PROPERTY(QString fa_dizzy MEMBER m_fa_dizzy CONSTANT)
    Q_PROPERTY(QString fa_dna MEMBER m_fa_dna CONSTANT)
    Q_PROPERTY(QString fa_dochub MEMBER m_fa_dochub CONSTANT)
    Q_PROPERTY(QString fa_docker MEMBER m_fa_docker CONSTANT)
    Q_PROPERTY(QString fa_dog MEMBER m_fa_dog CONSTANT)
    Q_PROPERTY(QString fa_dollar_sign MEMBER m_fa_dollar_sign CONSTANT)
    Q_PROPERTY(QString fa_dolly MEMBER m_fa_dolly CONSTANT)
    Q_PROPERTY(QString fa_dolly_flatbed MEMBER m_fa_dolly_flatbed CONSTANT)
    Q_PROPERTY(QString fa_donate MEMBER m_fa_donate CONSTANT)
    Q_PROPERTY(QString fa_door_closed MEMBER m_fa_door_closed CONSTANT)
    Q_PROPERTY(QString fa_door_open MEMBER m_fa_door_open CONSTANT)
    Q_PROPERTY(QString fa_dot_circle MEMBER m_fa_dot_circle CONSTANT)
    Q_PROPERTY(QString fa_dove MEMBER m_fa_dove CONSTANT)
    Q_PROPERTY(QString fa_download MEMBER m_fa_download CONSTANT)
    Q_PROPERTY(QString fa_draft2digital MEMBER m_fa_draft2digital CONSTANT)
    Q_PROPERTY(QString fa_drafting_compass MEMBER m_fa_drafting_compass CONSTANT)
    Q_PROPERTY(QString fa_dragon MEMBER m_fa_dragon CONSTANT)
    Q_PROPERTY(QString fa_draw_polygon MEMBER m_fa_draw_polygon CONSTANT)
    Q_PROPERTY(QString fa_dribbble MEMBER m_fa_dribbble CONSTANT)
    Q_PROPERTY(QString fa_dribbble_square MEMBER m_fa_dribbble_square CONSTANT)
    Q_PROPERTY(QString fa_dropbox MEMBER m_fa_dropbox CONSTANT)
    Q_PROPERTY(QString fa_drum MEMBER m_fa_drum CONSTANT)
    Q_PROPERTY(QString fa_drum_steelpan MEMBER m_fa_drum_steelpan CONSTANT)
    Q_PROPERTY(QString fa_drumstick_bite MEMBER m_fa_drumstick_bite CONSTANT)
    Q_PROPERTY(QString fa_drupal MEMBER m_fa_drupal CONSTANT)
    Q_PROPERTY(QString fa_dumbbell MEMBER m_fa_dumbbell CONSTANT)
    Q_PROPERTY(QString fa_dumpster MEMBER m_fa_dumpster CONSTANT)
    Q_PROPERTY(QString fa_dumpster_fire MEMBER m_fa_dumpster_fire CONSTANT)
    Q_PROPERTY(QString fa_dungeon MEMBER m_fa_dungeon CONSTANT)
    Q_PROPERTY(QString fa_dyalog MEMBER m_fa_dyalog CONSTANT)
    Q_PROPERTY(QString fa_earlybirds MEMBER m_fa_earlybirds CONSTANT)
    Q_PROPERTY(QString fa_ebay MEMBER m_fa_ebay CONSTANT)
    Q_PROPERTY(QString fa_edge MEMBER m_fa_edge CONSTANT)
    Q_PROPERTY(QString fa_edit MEMBER m_fa_edit CONSTANT)
    Q_PROPERTY(QString fa_egg MEMBER m_fa_egg CONSTANT)
    Q_PROPERTY(QString fa_eject MEMBER m_fa_eject CONSTANT)
    Q_PROPERTY(QString fa_elementor MEMBER m_fa_elementor CONSTANT)
    Q_PROPERTY(QString fa_ellipsis_h MEMBER m_fa_ellipsis_h CONSTANT)
    Q_PROPERTY(QString fa_ellipsis_v MEMBER m_fa_ellipsis_v CONSTANT)
    Q_PROPERTY(QString fa_ello MEMBER m_fa_ello CONSTANT)
    Q_PROPERTY(QString fa_ember MEMBER m_fa_ember CONSTANT)
    Q_PROPERTY(QString fa_empire MEMBER m_fa_empire CONSTANT)
    Q_PROPERTY(QString fa_envelope MEMBER m_fa_envelope CONSTANT)
    Q_PROPERTY(QString fa_envelope_open MEMBER m_fa_envelope_open CONSTANT)
    Q_PROPERTY(QString fa_envelope_open_text MEMBER m_fa_envelope_open_text CONSTANT)
    Q_PROPERTY(QString fa_envelope_square MEMBER m_fa_envelope_square CONSTANT)
    Q_PROPERTY(QString fa_envira MEMBER m_fa_envira CONSTANT)
    Q_PROPERTY(QString fa_equals MEMBER m_fa_equals CONSTANT)
    Q_PROPERTY(QString fa_eraser MEMBER m_fa_eraser CONSTANT)
    Q_PROPERTY(QString fa_erlang MEMBER m_fa_erlang CONSTANT)
    Q_PROPERTY(QString fa_ethereum MEMBER m_fa_ethereum CONSTANT)
    Q_PROPERTY(QString fa_ethernet MEMBER m_fa_ethernet CONSTANT)
    Q_PROPERTY(QString fa_etsy MEMBER m_fa_etsy CONSTANT)
    Q_PROPERTY(QString fa_euro_sign MEMBER m_fa_euro_sign CONSTANT)
    Q_PROPERTY(QString fa_evernote MEMBER m_fa_evernote CONSTANT)
    Q_PROPERTY(QString fa_exchange_alt MEMBER m_fa_exchange_alt CONSTANT)
    Q_PROPERTY(QString fa_exclamation MEMBER m_fa_exclamation CONSTANT)
    Q_PROPERTY(QString fa_exclamation_circle MEMBER m_fa_exclamation_circle CONSTANT)
    Q_PROPERTY(QString fa_exclamation_triangle MEMBER m_fa_exclamation_triangle CONSTANT)
    Q_PROPERTY(QString fa_expand MEMBER m_fa_expand CONSTANT)
    Q_PROPERTY(QString fa_expand_arrows_alt MEMBER m_fa_expand_arrows_alt CONSTANT)
    Q_PROPERTY(QString fa_expeditedssl MEMBER m_fa_expeditedssl CONSTANT)
    Q_PROPERTY(QString fa_external_link_alt MEMBER m_fa_external_link_alt CONSTANT)
    Q_PROPERTY(QString fa_external_link_square_alt MEMBER m_fa_external_link_square_alt CONSTANT)
    Q_PROPERTY(QString fa_eye MEMBER m_fa_eye CONSTANT)
    Q_PROPERTY(QString fa_eye_dropper MEMBER m_fa_eye_dropper CONSTANT)
    Q_PROPERTY(QString fa_eye_slash MEMBER m_fa_eye_slash CONSTANT)
    Q_PROPERTY(QString fa_facebook MEMBER m_fa_facebook CONSTANT)
    Q_PROPERTY(QString fa_facebook_f MEMBER m_fa_facebook_f CONSTANT)
    Q_PROPERTY(QString fa_facebook_messenger MEMBER m_fa_facebook_messenger CONSTANT)
    Q_PROPERTY(QString fa_facebook_square MEMBER m_fa_facebook_square CONSTANT)
    Q_PROPERTY(QString fa_fan MEMBER m_fa_fan CONSTANT)
    Q_PROPERTY(QString fa_fantasy_flight_games MEMBER m_fa_fantasy_flight_games CONSTANT)
    Q_PROPERTY(QString fa_fast_backward MEMBER m_fa_fast_backward CONSTANT)
    Q_PROPERTY(QString fa_fast_forward MEMBER m_fa_fast_forward CONSTANT)
    Q_PROPERTY(QString fa_fax MEMBER m_fa_fax CONSTANT)
    Q_PROPERTY(QString fa_feather MEMBER m_fa_feather CONSTANT)
    Q_PROPERTY(QString fa_feather_alt MEMBER m_fa_feather_alt CONSTANT)
    Q_PROPERTY(QString fa_fedex MEMBER m_fa_fedex CONSTANT)
    Q_PROPERTY(QString fa_fedora MEMBER m_fa_fedora CONSTANT)
    Q_PROPERTY(QString fa_female MEMBER m_fa_female CONSTANT)
    Q_PROPERTY(QString fa_fighter_jet MEMBER m_fa_fighter_jet CONSTANT)
    Q_PROPERTY(QString fa_figma MEMBER m_fa_figma CONSTANT)
    Q_PROPERTY(QString fa_file MEMBER m_fa_file CONSTANT)
    Q_PROPERTY(QString fa_file_alt MEMBER m_fa_file_alt CONSTANT)
    Q_PROPERTY(QString fa_file_archive MEMBER m_fa_file_archive CONSTANT)
    Q_PROPERTY(QString fa_file_audio MEMBER m_fa_file_audio CONSTANT)
    Q_PROPERTY(QString fa_file_code MEMBER m_fa_file_code CONSTANT)
    Q_PROPERTY(QString fa_file_contract MEMBER m_fa_file_contract CONSTANT)
    Q_PROPERTY(QString fa_file_csv MEMBER m_fa_file_csv CONSTANT)
    Q_PROPERTY(QString fa_file_download MEMBER m_fa_file_download CONSTANT)
    Q_PROPERTY(QString fa_file_excel MEMBER m_fa_file_excel CONSTANT)
    Q_PROPERTY(QString fa_file_export MEMBER m_fa_file_export CONSTANT)
    Q_PROPERTY(QString fa_file_image MEMBER m_fa_file_image CONSTANT)
    Q_PROPERTY(QString fa_file_import MEMBER m_fa_file_import CONSTANT)
    Q_PROPERTY(QString fa_file_invoice MEMBER m_fa_file_invoice CONSTANT)
    Q_PROPERTY(QString fa_file_invoice_dollar MEMBER m_fa_file_invoice_dollar CONSTANT)
    Q_PROPERTY(QString fa_file_medical MEMBER m_fa_file_medical CONSTANT)
    Q_PROPERTY(QString fa_file_medical_alt MEMBER m_fa_file_medical_alt CONSTANT)
    Q_PROPERTY(QString fa_file_pdf MEMBER m_fa_file_pdf CONSTANT)
    Q_PROPERTY(QString fa_file_powerpoint MEMBER m_fa_file_powerpoint CONSTANT)
    Q_PROPERTY(QString fa_file_prescription MEMBER m_fa_file_prescription CONSTANT)
    Q_PROPERTY(QString fa_file_signature MEMBER m_fa_file_signature CONSTANT)
    Q_PROPERTY(QString fa_file_upload MEMBER m_fa_file_upload CONSTANT)
    Q_PROPERTY(QString fa_file_video MEMBER m_fa_file_video CONSTANT)
    Q_PROPERTY(QString fa_file_word MEMBER m_fa_file_word CONSTANT)
    Q_PROPERTY(QString fa_fill MEMBER m_fa_fill CONSTANT)
    Q_PROPERTY(QString fa_fill_drip MEMBER m_fa_fill_drip CONSTANT)
    Q_PROPERTY(QString fa_film MEMBER m_fa_film CONSTANT)
    Q_PROPERTY(QString fa_filter MEMBER m_fa_filter CONSTANT)
    Q_PROPERTY(QString fa_fingerprint MEMBER m_fa_fingerprint CONSTANT)
    Q_PROPERTY(QString fa_fire MEMBER m_fa_fire CONSTANT)
    Q_PROPERTY(QString fa_fire_alt MEMBER m_fa_fire_alt CONSTANT)
    Q_PROPERTY(QString fa_fire_extinguisher MEMBER m_fa_fire_extinguisher CONSTANT)
    Q_PROPERTY(QString fa_firefox MEMBER m_fa_firefox CONSTANT)
    Q_PROPERTY(QString fa_first_aid MEMBER m_fa_first_aid CONSTANT)
    Q_PROPERTY(QString fa_first_order MEMBER m_fa_first_order CONSTANT)
    Q_PROPERTY(QString fa_first_order_alt MEMBER m_fa_first_order_alt CONSTANT)
    Q_PROPERTY(QString fa_firstdraft MEMBER m_fa_firstdraft CONSTANT)
    Q_PROPERTY(QString fa_fish MEMBER m_fa_fish CONSTANT)
    Q_PROPERTY(QString fa_fist_raised MEMBER m_fa_fist_raised CONSTANT)
    Q_PROPERTY(QString fa_flag MEMBER m_fa_flag CONSTANT)
    Q_PROPERTY(QString fa_flag_checkered MEMBER m_fa_flag_checkered CONSTANT)
    Q_PROPERTY(QString fa_flag_usa MEMBER m_fa_flag_usa CONSTANT)
    Q_PROPERTY(QString fa_flask MEMBER m_fa_flask CONSTANT)
    Q_PROPERTY(QString fa_flickr MEMBER m_fa_flickr CONSTANT)
    Q_PROPERTY(QString fa_flipboard MEMBER m_fa_flipboard CONSTANT)
    Q_PROPERTY(QString fa_flushed MEMBER m_fa_flushed CONSTANT)
    Q_PROPERTY(QString fa_fly MEMBER m_fa_fly CONSTANT)
    Q_PROPERTY(QString fa_folder MEMBER m_fa_folder CONSTANT)
    Q_PROPERTY(QString fa_folder_minus MEMBER m_fa_folder_minus CONSTANT)
    Q_PROPERTY(QString fa_folder_open MEMBER m_fa_folder_open CONSTANT)
    Q_PROPERTY(QString fa_folder_plus MEMBER m_fa_folder_plus CONSTANT)
    Q_PROPERTY(QString fa_font MEMBER m_fa_font CONSTANT)
    Q_PROPERTY(QString fa_font_awesome MEMBER m_fa_font_awesome CONSTANT)
    Q_PROPERTY(QString fa_font_awesome_alt MEMBER m_fa_font_awesome_alt CONSTANT)
    Q_PROPERTY(QString fa_font_awesome_flag MEMBER m_fa_font_awesome_flag CONSTANT)
    Q_PROPERTY(QString fa_font_awesome_logo_full MEMBER m_fa_font_awesome_logo_full CONSTANT)
    Q_PROPERTY(QString fa_fonticons MEMBER m_fa_fonticons CONSTANT)
    Q_PROPERTY(QString fa_fonticons_fi MEMBER m_fa_fonticons_fi CONSTANT)
    Q_PROPERTY(QString fa_football_ball MEMBER m_fa_football_ball CONSTANT)
    Q_PROPERTY(QString fa_fort_awesome MEMBER m_fa_fort_awesome CONSTANT)
    Q_PROPERTY(QString fa_fort_awesome_alt MEMBER m_fa_fort_awesome_alt CONSTANT)
    Q_PROPERTY(QString fa_forumbee MEMBER m_fa_forumbee CONSTANT)
    Q_PROPERTY(QString fa_forward MEMBER m_fa_forward CONSTANT)
    Q_PROPERTY(QString fa_foursquare MEMBER m_fa_foursquare CONSTANT)
    Q_PROPERTY(QString fa_free_code_camp MEMBER m_fa_free_code_camp CONSTANT)
    Q_PROPERTY(QString fa_freebsd MEMBER m_fa_freebsd CONSTANT)
    Q_PROPERTY(QString fa_frog MEMBER m_fa_frog CONSTANT)
    Q_PROPERTY(QString fa_frown MEMBER m_fa_frown CONSTANT)
    Q_PROPERTY(QString fa_frown_open MEMBER m_fa_frown_open CONSTANT)
    Q_PROPERTY(QString fa_fulcrum MEMBER m_fa_fulcrum CONSTANT)
    Q_PROPERTY(QString fa_funnel_dollar MEMBER m_fa_funnel_dollar CONSTANT)
    Q_PROPERTY(QString fa_futbol MEMBER m_fa_futbol CONSTANT)
    Q_PROPERTY(QString fa_galactic_republic MEMBER m_fa_galactic_republic CONSTANT)
    Q_PROPERTY(QString fa_galactic_senate MEMBER m_fa_galactic_senate CONSTANT)
    Q_PROPERTY(QString fa_gamepad MEMBER m_fa_gamepad CONSTANT)
    Q_PROPERTY(QString fa_gas_pump MEMBER m_fa_gas_pump CONSTANT)
    Q_PROPERTY(QString fa_gavel MEMBER m_fa_gavel CONSTANT)
    Q_PROPERTY(QString fa_gem MEMBER m_fa_gem CONSTANT)
    Q_PROPERTY(QString fa_genderless MEMBER m_fa_genderless CONSTANT)
    Q_PROPERTY(QString fa_get_pocket MEMBER m_fa_get_pocket CONSTANT)
    Q_PROPERTY(QString fa_gg MEMBER m_fa_gg CONSTANT)
    Q_PROPERTY(QString fa_gg_circle MEMBER m_fa_gg_circle CONSTANT)
    Q_PROPERTY(QString fa_ghost MEMBER m_fa_ghost CONSTANT)
    Q_PROPERTY(QString fa_gift MEMBER m_fa_gift CONSTANT)
    Q_PROPERTY(QString fa_gifts MEMBER m_fa_gifts CONSTANT)
    Q_PROPERTY(QString fa_git MEMBER m_fa_git CONSTANT)
    Q_PROPERTY(QString fa_git_alt MEMBER m_fa_git_alt CONSTANT)
    Q_PROPERTY(QString fa_git_square MEMBER m_fa_git_square CONSTANT)
    Q_PROPERTY(QString fa_github MEMBER m_fa_github CONSTANT)
    Q_PROPERTY(QString fa_github_alt MEMBER m_fa_github_alt CONSTANT)
    Q_PROPERTY(QString fa_github_square MEMBER m_fa_github_square CONSTANT)
    Q_PROPERTY(QString fa_gitkraken MEMBER m_fa_gitkraken CONSTANT)
    Q_PROPERTY(QString fa_gitlab MEMBER m_fa_gitlab CONSTANT)
    Q_PROPERTY(QString fa_gitter MEMBER m_fa_gitter CONSTANT)
    Q_PROPERTY(QString fa_glass_cheers MEMBER m_fa_glass_cheers CONSTANT)
    Q_PROPERTY(QString fa_glass_martini MEMBER m_fa_glass_martini CONSTANT)
    Q_PROPERTY(QString fa_glass_martini_alt MEMBER m_fa_glass_martini_alt CONSTANT)
    Q_PROPERTY(QString fa_glass_whiskey MEMBER m_fa_glass_whiskey CONSTANT)
    Q_PROPERTY(QString fa_glasses MEMBER m_fa_glasses CONSTANT)
    Q_PROPERTY(QString fa_glide MEMBER m_fa_glide CONSTANT)
    Q_PROPERTY(QString fa_glide_g MEMBER m_fa_glide_g CONSTANT)
    Q_PROPERTY(QString fa_globe MEMBER m_fa_globe CONSTANT)
    Q_PROPERTY(QString fa_globe_africa MEMBER m_fa_globe_africa CONSTANT)
    Q_PROPERTY(QString fa_globe_americas MEMBER m_fa_globe_americas CONSTANT)
    Q_PROPERTY(QString fa_globe_asia MEMBER m_fa_globe_asia CONSTANT)
    Q_PROPERTY(QString fa_globe_europe MEMBER m_fa_globe_europe CONSTANT)
    Q_PROPERTY(QString fa_gofore MEMBER m_fa_gofore CONSTANT)
    Q_PROPERTY(QString fa_golf_ball MEMBER m_fa_golf_ball CONSTANT)
    Q_PROPERTY(QString fa_goodreads MEMBER m_fa_goodreads CONSTANT)
    Q_PROPERTY(QString fa_goodreads_g MEMBER m_fa_goodreads_g CONSTANT)
    Q_PROPERTY(QString fa_google MEMBER m_fa_google CONSTANT)
    Q_PROPERTY(QString fa_google_drive MEMBER m_fa_google_drive CONSTANT)
    Q_PROPERTY(QString fa_google_play MEMBER m_fa_google_play CONSTANT)
    Q_PROPERTY(QString fa_google_plus MEMBER m_fa_google_plus CONSTANT)
    Q_PROPERTY(QString fa_google_plus_g MEMBER m_fa_google_plus_g CONSTANT)
    Q_PROPERTY(QString fa_google_plus_square MEMBER m_fa_google_plus_square CONSTANT)
    Q_PROPERTY(QString fa_google_wallet MEMBER m_fa_google_wallet CONSTANT)
    Q_PROPERTY(QString fa_gopuram MEMBER m_fa_gopuram CONSTANT)
    Q_PROPERTY(QString fa_graduation_cap MEMBER m_fa_graduation_cap CONSTANT)
    Q_PROPERTY(QString fa_gratipay MEMBER m_fa_gratipay CONSTANT)
    Q_PROPERTY(QString fa_grav MEMBER m_fa_grav CONSTANT)
    Q_PROPERTY(QString fa_greater_than MEMBER m_fa_greater_than CONSTANT)
    Q_PROPERTY(QString fa_greater_than_equal MEMBER m_fa_greater_than_equal CONSTANT)
    Q_PROPERTY(QString fa_grimace MEMBER m_fa_grimace CONSTANT)
    Q_PROPERTY(QString fa_grin MEMBER m_fa_grin CONSTANT)
    Q_PROPERTY(QString fa_grin_alt MEMBER m_fa_grin_alt CONSTANT)
    Q_PROPERTY(QString fa_grin_beam MEMBER m_fa_grin_beam CONSTANT)
    Q_PROPERTY(QString fa_grin_beam_sweat MEMBER m_fa_grin_beam_sweat CONSTANT)
    Q_PROPERTY(QString fa_grin_hearts MEMBER m_fa_grin_hearts CONSTANT)
    Q_PROPERTY(QString fa_grin_squint MEMBER m_fa_grin_squint CONSTANT)
    Q_PROPERTY(QString fa_grin_squint_tears MEMBER m_fa_grin_squint_tears CONSTANT)
    Q_PROPERTY(QString fa_grin_stars MEMBER m_fa_grin_stars CONSTANT)
    Q_PROPERTY(QString fa_grin_tears MEMBER m_fa_grin_tears CONSTANT)
    Q_PROPERTY(QString fa_grin_tongue MEMBER m_fa_grin_tongue CONSTANT)
    Q_PROPERTY(QString fa_grin_tongue_squint MEMBER m_fa_grin_tongue_squint CONSTANT)
    Q_PROPERTY(QString fa_grin_tongue_wink MEMBER m_fa_grin_tongue_wink CONSTANT)
    Q_PROPERTY(QString fa_grin_wink MEMBER m_fa_grin_wink CONSTANT)
    Q_PROPERTY(QString fa_grip_horizontal MEMBER m_fa_grip_horizontal CONSTANT)
    Q_PROPERTY(QString fa_grip_lines MEMBER m_fa_grip_lines CONSTANT)
    Q_PROPERTY(QString fa_grip_lines_vertical MEMBER m_fa_grip_lines_vertical CONSTANT)
    Q_PROPERTY(QString fa_grip_vertical MEMBER m_fa_grip_vertical CONSTANT)
    Q_PROPERTY(QString fa_gripfire MEMBER m_fa_gripfire CONSTANT)
    Q_PROPERTY(QString fa_grunt MEMBER m_fa_grunt CONSTANT)
    Q_PROPERTY(QString fa_guitar MEMBER m_fa_guitar CONSTANT)
    Q_PROPERTY(QString fa_gulp MEMBER m_fa_gulp CONSTANT)
    Q_PROPERTY(QString fa_h_square MEMBER m_fa_h_square CONSTANT)
    Q_PROPERTY(QString fa_hacker_news MEMBER m_fa_hacker_news CONSTANT)
    Q_PROPERTY(QString fa_hacker_news_square MEMBER m_fa_hacker_news_square CONSTANT)
    Q_PROPERTY(QString fa_hackerrank MEMBER m_fa_hackerrank CONSTANT)
    Q_PROPERTY(QString fa_hamburger MEMBER m_fa_hamburger CONSTANT)
    Q_PROPERTY(QString fa_hammer MEMBER m_fa_hammer CONSTANT)
    Q_PROPERTY(QString fa_hamsa MEMBER m_fa_hamsa CONSTANT)
    Q_PROPERTY(QString fa_hand_holding MEMBER m_fa_hand_holding CONSTANT)
    Q_PROPERTY(QString fa_hand_holding_heart MEMBER m_fa_hand_holding_heart CONSTANT)
    Q_PROPERTY(QString fa_hand_holding_usd MEMBER m_fa_hand_holding_usd CONSTANT)
    Q_PROPERTY(QString fa_hand_lizard MEMBER m_fa_hand_lizard CONSTANT)
    Q_PROPERTY(QString fa_hand_middle_finger MEMBER m_fa_hand_middle_finger CONSTANT)
    Q_PROPERTY(QString fa_hand_paper MEMBER m_fa_hand_paper CONSTANT)
    Q_PROPERTY(QString fa_hand_peace MEMBER m_fa_hand_peace CONSTANT)
    Q_PROPERTY(QString fa_hand_point_down MEMBER m_fa_hand_point_down CONSTANT)
    Q_PROPERTY(QString fa_hand_point_left MEMBER m_fa_hand_point_left CONSTANT)
    Q_PROPERTY(QString fa_hand_point_right MEMBER m_fa_hand_point_right CONSTANT)
    Q_PROPERTY(QString fa_hand_point_up MEMBER m_fa_hand_point_up CONSTANT)
    Q_PROPERTY(QString fa_hand_pointer MEMBER m_fa_hand_pointer CONSTANT)
    Q_PROPERTY(QString fa_hand_rock MEMBER m_fa_hand_rock CONSTANT)
    Q_PROPERTY(QString fa_hand_scissors MEMBER m_fa_hand_scissors CONSTANT)
    Q_PROPERTY(QString fa_hand_spock MEMBER m_fa_hand_spock CONSTANT)
    Q_PROPERTY(QString fa_hands MEMBER m_fa_hands CONSTANT)
    Q_PROPERTY(QString fa_hands_helping MEMBER m_fa_hands_helping CONSTANT)
    Q_PROPERTY(QString fa_handshake MEMBER m_fa_handshake CONSTANT)
    Q_PROPERTY(QString fa_hanukiah MEMBER m_fa_hanukiah CONSTANT)
    Q_PROPERTY(QString fa_hard_hat MEMBER m_fa_hard_hat CONSTANT)
    Q_PROPERTY(QString fa_hashtag MEMBER m_fa_hashtag CONSTANT)
    Q_PROPERTY(QString fa_hat_cowboy MEMBER m_fa_hat_cowboy CONSTANT)
    Q_PROPERTY(QString fa_hat_cowboy_side MEMBER m_fa_hat_cowboy_side CONSTANT)
    Q_PROPERTY(QString fa_hat_wizard MEMBER m_fa_hat_wizard CONSTANT)
    Q_PROPERTY(QString fa_haykal MEMBER m_fa_haykal CONSTANT)
    Q_PROPERTY(QString fa_hdd MEMBER m_fa_hdd CONSTANT)
    Q_PROPERTY(QString fa_heading MEMBER m_fa_heading CONSTANT)
    Q_PROPERTY(QString fa_headphones MEMBER m_fa_headphones CONSTANT)
    Q_PROPERTY(QString fa_headphones_alt MEMBER m_fa_headphones_alt CONSTANT)
    Q_PROPERTY(QString fa_headset MEMBER m_fa_headset CONSTANT)
    Q_PROPERTY(QString fa_heart MEMBER m_fa_heart CONSTANT)
    Q_PROPERTY(QString fa_heart_broken MEMBER m_fa_heart_broken CONSTANT)
    Q_PROPERTY(QString fa_heartbeat MEMBER m_fa_heartbeat CONSTANT)
    Q_PROPERTY(QString fa_helicopter MEMBER m_fa_helicopter CONSTANT)
    Q_PROPERTY(QString fa_highlighter MEMBER m_fa_highlighter CONSTANT)
    Q_PROPERTY(QString fa_hiking MEMBER m_fa_hiking CONSTANT)
    Q_PROPERTY(QString fa_hippo MEMBER m_fa_hippo CONSTANT)
    Q_PROPERTY(QString fa_hips MEMBER m_fa_hips CONSTANT)
    Q_PROPERTY(QString fa_hire_a_helper MEMBER m_fa_hire_a_helper CONSTANT)
    Q_PROPERTY(QString fa_history MEMBER m_fa_history CONSTANT)
    Q_PROPERTY(QString fa_hockey_puck MEMBER m_fa_hockey_puck CONSTANT)
    Q_PROPERTY(QString fa_holly_berry MEMBER m_fa_holly_berry CONSTANT)
    Q_PROPERTY(QString fa_home MEMBER m_fa_home CONSTANT)
    Q_PROPERTY(QString fa_hooli MEMBER m_fa_hooli CONSTANT)
    Q_PROPERTY(QString fa_hornbill MEMBER m_fa_hornbill CONSTANT)
    Q_PROPERTY(QString fa_horse MEMBER m_fa_horse CONSTANT)
    Q_PROPERTY(QString fa_horse_head MEMBER m_fa_horse_head CONSTANT)
    Q_PROPERTY(QString fa_hospital MEMBER m_fa_hospital CONSTANT)
    Q_PROPERTY(QString fa_hospital_alt MEMBER m_fa_hospital_alt CONSTANT)
    Q_PROPERTY(QString fa_hospital_symbol MEMBER m_fa_hospital_symbol CONSTANT)
    Q_PROPERTY(QString fa_hot_tub MEMBER m_fa_hot_tub CONSTANT)
    Q_PROPERTY(QString fa_hotdog MEMBER m_fa_hotdog CONSTANT)
    Q_PROPERTY(QString fa_hotel MEMBER m_fa_hotel CONSTANT)
    Q_PROPERTY(QString fa_hotjar MEMBER m_fa_hotjar CONSTANT)
    Q_PROPERTY(QString fa_hourglass MEMBER m_fa_hourglass CONSTANT)
    Q_PROPERTY(QString fa_hourglass_end MEMBER m_fa_hourglass_end CONSTANT)
    Q_PROPERTY(QString fa_hourglass_half MEMBER m_fa_hourglass_half CONSTANT)
    Q_PROPERTY(QString fa_hourglass_start MEMBER m_fa_hourglass_start CONSTANT)
    Q_PROPERTY(QString fa_house_damage MEMBER m_fa_house_damage CONSTANT)
    Q_PROPERTY(QString fa_houzz MEMBER m_fa_houzz CONSTANT)
    Q_PROPERTY(QString fa_hryvnia MEMBER m_fa_hryvnia CONSTANT)
    Q_PROPERTY(QString fa_html5 MEMBER m_fa_html5 CONSTANT)
    Q_PROPERTY(QString fa_hubspot MEMBER m_fa_hubspot CONSTANT)
    Q_PROPERTY(QString fa_i_cursor MEMBER m_fa_i_cursor CONSTANT)
    Q_PROPERTY(QString fa_ice_cream MEMBER m_fa_ice_cream CONSTANT)
    Q_PROPERTY(QString fa_icicles MEMBER m_fa_icicles CONSTANT)
    Q_PROPERTY(QString fa_icons MEMBER m_fa_icons CONSTANT)
    Q_PROPERTY(QString fa_id_badge MEMBER m_fa_id_badge CONSTANT)
    Q_PROPERTY(QString fa_id_card MEMBER m_fa_id_card CONSTANT)
    Q_PROPERTY(QString fa_id_card_alt MEMBER m_fa_id_card_alt CONSTANT)
    Q_PROPERTY(QString fa_igloo MEMBER m_fa_igloo CONSTANT)
    Q_PROPERTY(QString fa_image MEMBER m_fa_image CONSTANT)
    Q_PROPERTY(QString fa_images MEMBER m_fa_images CONSTANT)
    Q_PROPERTY(QString fa_imdb MEMBER m_fa_imdb CONSTANT)
    Q_PROPERTY(QString fa_inbox MEMBER m_fa_inbox CONSTANT)
    Q_PROPERTY(QString fa_indent MEMBER m_fa_indent CONSTANT)
    Q_PROPERTY(QString fa_industry MEMBER m_fa_industry CONSTANT)
    Q_PROPERTY(QString fa_infinity MEMBER m_fa_infinity CONSTANT)
    Q_PROPERTY(QString fa_info MEMBER m_fa_info CONSTANT)
    Q_PROPERTY(QString fa_info_circle MEMBER m_fa_info_circle CONSTANT)
    Q_PROPERTY(QString fa_instagram MEMBER m_fa_instagram CONSTANT)
    Q_PROPERTY(QString fa_intercom MEMBER m_fa_intercom CONSTANT)
    Q_PROPERTY(QString fa_internet_explorer MEMBER m_fa_internet_explorer CONSTANT)
    Q_PROPERTY(QString fa_invision MEMBER m_fa_invision CONSTANT)
    Q_PROPERTY(QString fa_ioxhost MEMBER m_fa_ioxhost CONSTANT)
    Q_PROPERTY(QString fa_italic MEMBER m_fa_italic CONSTANT)
    Q_PROPERTY(QString fa_itch_io MEMBER m_fa_itch_io CONSTANT)
    Q_PROPERTY(QString fa_itunes MEMBER m_fa_itunes CONSTANT)
    Q_PROPERTY(QString fa_itunes_note MEMBER m_fa_itunes_note CONSTANT)
    Q_PROPERTY(QString fa_java MEMBER m_fa_java CONSTANT)
    Q_PROPERTY(QString fa_jedi MEMBER m_fa_jedi CONSTANT)
    Q_PROPERTY(QString fa_jedi_order MEMBER m_fa_jedi_order CONSTANT)
    Q_PROPERTY(QString fa_jenkins MEMBER m_fa_jenkins CONSTANT)
    Q_PROPERTY(QString fa_jira MEMBER m_fa_jira CONSTANT)
    Q_PROPERTY(QString fa_joget MEMBER m_fa_joget CONSTANT)
    Q_PROPERTY(QString fa_joint MEMBER m_fa_joint CONSTANT)
    Q_PROPERTY(QString fa_joomla MEMBER m_fa_joomla CONSTANT)
    Q_PROPERTY(QString fa_journal_whills MEMBER m_fa_journal_whills CONSTANT)
    Q_PROPERTY(QString fa_js MEMBER m_fa_js CONSTANT)
    Q_PROPERTY(QString fa_js_square MEMBER m_fa_js_square CONSTANT)
    Q_PROPERTY(QString fa_jsfiddle MEMBER m_fa_jsfiddle CONSTANT)
    Q_PROPERTY(QString fa_kaaba MEMBER m_fa_kaaba CONSTANT)
    Q_PROPERTY(QString fa_kaggle MEMBER m_fa_kaggle CONSTANT)
    Q_PROPERTY(QString fa_key MEMBER m_fa_key CONSTANT)
    Q_PROPERTY(QString fa_keybase MEMBER m_fa_keybase CONSTANT)
    Q_PROPERTY(QString fa_keyboard MEMBER m_fa_keyboard CONSTANT)
    Q_PROPERTY(QString fa_keycdn MEMBER m_fa_keycdn CONSTANT)
    Q_PROPERTY(QString fa_khanda MEMBER m_fa_khanda CONSTANT)
    Q_PROPERTY(QString fa_kickstarter MEMBER m_fa_kickstarter CONSTANT)
    Q_PROPERTY(QString fa_kickstarter_k MEMBER m_fa_kickstarter_k CONSTANT)
    Q_PROPERTY(QString fa_kiss MEMBER m_fa_kiss CONSTANT)
    Q_PROPERTY(QString fa_kiss_beam MEMBER m_fa_kiss_beam CONSTANT)
    Q_PROPERTY(QString fa_kiss_wink_heart MEMBER m_fa_kiss_wink_heart CONSTANT)
    Q_PROPERTY(QString fa_kiwi_bird MEMBER m_fa_kiwi_bird CONSTANT)
    Q_PROPERTY(QString fa_korvue MEMBER m_fa_korvue CONSTANT)
    Q_PROPERTY(QString fa_landmark MEMBER m_fa_landmark CONSTANT)
    Q_PROPERTY(QString fa_language MEMBER m_fa_language CONSTANT)
    Q_PROPERTY(QString fa_laptop MEMBER m_fa_laptop CONSTANT)
    Q_PROPERTY(QString fa_laptop_code MEMBER m_fa_laptop_code CONSTANT)
    Q_PROPERTY(QString fa_laptop_medical MEMBER m_fa_laptop_medical CONSTANT)
    Q_PROPERTY(QString fa_laravel MEMBER m_fa_laravel CONSTANT)
    Q_PROPERTY(QString fa_lastfm MEMBER m_fa_lastfm CONSTANT)
    Q_PROPERTY(QString fa_lastfm_square MEMBER m_fa_lastfm_square CONSTANT)
    Q_PROPERTY(QString fa_laugh MEMBER m_fa_laugh CONSTANT)
    Q_PROPERTY(QString fa_laugh_beam MEMBER m_fa_laugh_beam CONSTANT)
    Q_PROPERTY(QString fa_laugh_squint MEMBER m_fa_laugh_squint CONSTANT)
    Q_PROPERTY(QString fa_laugh_wink MEMBER m_fa_laugh_wink CONSTANT)
    Q_PROPERTY(QString fa_layer_group MEMBER m_fa_layer_group CONSTANT)
    Q_PROPERTY(QString fa_leaf MEMBER m_fa_leaf CONSTANT)
    Q_PROPERTY(QString fa_leanpub MEMBER m_fa_leanpub CONSTANT)
    Q_PROPERTY(QString fa_lemon MEMBER m_fa_lemon CONSTANT)
    Q_PROPERTY(QString fa_less MEMBER m_fa_less CONSTANT)
    Q_PROPERTY(QString fa_less_than MEMBER m_fa_less_than CONSTANT)
    Q_PROPERTY(QString fa_less_than_equal MEMBER m_fa_less_than_equal CONSTANT)
    Q_PROPERTY(QString fa_level_down_alt MEMBER m_fa_level_down_alt CONSTANT)
    Q_PROPERTY(QString fa_level_up_alt MEMBER m_fa_level_up_alt CONSTANT)
    Q_PROPERTY(QString fa_life_ring MEMBER m_fa_life_ring CONSTANT)
    Q_PROPERTY(QString fa_lightbulb MEMBER m_fa_lightbulb CONSTANT)
    Q_PROPERTY(QString fa_line MEMBER m_fa_line CONSTANT)
    Q_PROPERTY(QString fa_link MEMBER m_fa_link CONSTANT)
    Q_PROPERTY(QString fa_linkedin MEMBER m_fa_linkedin CONSTANT)
    Q_PROPERTY(QString fa_linkedin_in MEMBER m_fa_linkedin_in CONSTANT)
    Q_PROPERTY(QString fa_linode MEMBER m_fa_linode CONSTANT)
    Q_PROPERTY(QString fa_linux MEMBER m_fa_linux CONSTANT)
    Q_PROPERTY(QString fa_lira_sign MEMBER m_fa_lira_sign CONSTANT)
    Q_PROPERTY(QString fa_list MEMBER m_fa_list CONSTANT)
    Q_PROPERTY(QString fa_list_alt MEMBER m_fa_list_alt CONSTANT)
    Q_PROPERTY(QString fa_list_ol MEMBER m_fa_list_ol CONSTANT)
    Q_PROPERTY(QString fa_list_ul MEMBER m_fa_list_ul CONSTANT)
    Q_PROPERTY(QString fa_location_arrow MEMBER m_fa_location_arrow CONSTANT)
    Q_PROPERTY(QString fa_lock MEMBER m_fa_lock CONSTANT)
    Q_PROPERTY(QString fa_lock_open MEMBER m_fa_lock_open CONSTANT)
    Q_PROPERTY(QString fa_long_arrow_alt_down MEMBER m_fa_long_arrow_alt_down CONSTANT)
    Q_PROPERTY(QString fa_long_arrow_alt_left MEMBER m_fa_long_arrow_alt_left CONSTANT)
    Q_PROPERTY(QString fa_long_arrow_alt_right MEMBER m_fa_long_arrow_alt_right CONSTANT)
    Q_PROPERTY(QString fa_long_arrow_alt_up MEMBER m_fa_long_arrow_alt_up CONSTANT)
    Q_PROPERTY(QString fa_low_vision MEMBER m_fa_low_vision CONSTANT)
    Q_PROPERTY(QString fa_luggage_cart MEMBER m_fa_luggage_cart CONSTANT)
    Q_PROPERTY(QString fa_lyft MEMBER m_fa_lyft CONSTANT)
    Q_PROPERTY(QString fa_magento MEMBER m_fa_magento CONSTANT)
    Q_PROPERTY(QString fa_magic MEMBER m_fa_magic CONSTANT)
    Q_PROPERTY(QString fa_magnet MEMBER m_fa_magnet CONSTANT)
    Q_PROPERTY(QString fa_mail_bulk MEMBER m_fa_mail_bulk CONSTANT)
    Q_PROPERTY(QString fa_mailchimp MEMBER m_fa_mailchimp CONSTANT)
    Q_PROPERTY(QString fa_male MEMBER m_fa_male CONSTANT)
    Q_PROPERTY(QString fa_mandalorian MEMBER m_fa_mandalorian CONSTANT)
    Q_PROPERTY(QString fa_map MEMBER m_fa_map CONSTANT)
    Q_PROPERTY(QString fa_map_marked MEMBER m_fa_map_marked CONSTANT)
    Q_PROPERTY(QString fa_map_marked_alt MEMBER m_fa_map_marked_alt CONSTANT)
    Q_PROPERTY(QString fa_map_marker MEMBER m_fa_map_marker CONSTANT)
    Q_PROPERTY(QString fa_map_marker_alt MEMBER m_fa_map_marker_alt CONSTANT)
    Q_PROPERTY(QString fa_map_pin MEMBER m_fa_map_pin CONSTANT)
    Q_PROPERTY(QString fa_map_signs MEMBER m_fa_map_signs CONSTANT)
    Q_PROPERTY(QString fa_markdown MEMBER m_fa_markdown CONSTANT)
    Q_PROPERTY(QString fa_marker MEMBER m_fa_marker CONSTANT)
    Q_PROPERTY(QString fa_mars MEMBER m_fa_mars CONSTANT)
    Q_PROPERTY(QString fa_mars_double MEMBER m_fa_mars_double CONSTANT)
    Q_PROPERTY(QString fa_mars_stroke MEMBER m_fa_mars_stroke CONSTANT)
    Q_PROPERTY(QString fa_mars_stroke_h MEMBER m_fa_mars_stroke_h CONSTANT)
    Q_PROPERTY(QString fa_mars_stroke_v MEMBER m_fa_mars_stroke_v CONSTANT)
    Q_PROPERTY(QString fa_mask MEMBER m_fa_mask CONSTANT)
    Q_PROPERTY(QString fa_mastodon MEMBER m_fa_mastodon CONSTANT)
    Q_PROPERTY(QString fa_maxcdn MEMBER m_fa_maxcdn CONSTANT)
    Q_PROPERTY(QString fa_mdb MEMBER m_fa_mdb CONSTANT)
    Q_PROPERTY(QString fa_medal MEMBER m_fa_medal CONSTANT)
    Q_PROPERTY(QString fa_medapps MEMBER m_fa_medapps CONSTANT)
    Q_PROPERTY(QString fa_medium MEMBER m_fa_medium CONSTANT)
    Q_PROPERTY(QString fa_medium_m MEMBER m_fa_medium_m CONSTANT)
    Q_PROPERTY(QString fa_medkit MEMBER m_fa_medkit CONSTANT)
    Q_PROPERTY(QString fa_medrt MEMBER m_fa_medrt CONSTANT)
    Q_PROPERTY(QString fa_meetup MEMBER m_fa_meetup CONSTANT)
    Q_PROPERTY(QString fa_megaport MEMBER m_fa_megaport CONSTANT)
    Q_PROPERTY(QString fa_meh MEMBER m_fa_meh CONSTANT)
    Q_PROPERTY(QString fa_meh_blank MEMBER m_fa_meh_blank CONSTANT)
    Q_PROPERTY(QString fa_meh_rolling_eyes MEMBER m_fa_meh_rolling_eyes CONSTANT)
    Q_PROPERTY(QString fa_memory MEMBER m_fa_memory CONSTANT)
    Q_PROPERTY(QString fa_mendeley MEMBER m_fa_mendeley CONSTANT)
    Q_PROPERTY(QString fa_menorah MEMBER m_fa_menorah CONSTANT)
    Q_PROPERTY(QString fa_mercury MEMBER m_fa_mercury CONSTANT)
    Q_PROPERTY(QString fa_meteor MEMBER m_fa_meteor CONSTANT)
    Q_PROPERTY(QString fa_microchip MEMBER m_fa_microchip CONSTANT)
    Q_PROPERTY(QString fa_microphone MEMBER m_fa_microphone CONSTANT)
    Q_PROPERTY(QString fa_microphone_alt MEMBER m_fa_microphone_alt CONSTANT)
    Q_PROPERTY(QString fa_microphone_alt_slash MEMBER m_fa_microphone_alt_slash CONSTANT)
    Q_PROPERTY(QString fa_microphone_slash MEMBER m_fa_microphone_slash CONSTANT)
    Q_PROPERTY(QString fa_microscope MEMBER m_fa_microscope CONSTANT)
    Q_PROPERTY(QString fa_microsoft MEMBER m_fa_microsoft CONSTANT)
    Q_PROPERTY(QString fa_minus MEMBER m_fa_minus CONSTANT)
    Q_PROPERTY(QString fa_minus_circle MEMBER m_fa_minus_circle CONSTANT)
    Q_PROPERTY(QString fa_minus_square MEMBER m_fa_minus_square CONSTANT)
    Q_PROPERTY(QString fa_mitten MEMBER m_fa_mitten CONSTANT)
    Q_PROPERTY(QString fa_mix MEMBER m_fa_mix CONSTANT)
    Q_PROPERTY(QString fa_mixcloud MEMBER m_fa_mixcloud CONSTANT)
    Q_PROPERTY(QString fa_mizuni MEMBER m_fa_mizuni CONSTANT)
    Q_PROPERTY(QString fa_mobile MEMBER m_fa_mobile CONSTANT)
    Q_PROPERTY(QString fa_mobile_alt MEMBER m_fa_mobile_alt CONSTANT)
    Q_PROPERTY(QString fa_modx MEMBER m_fa_modx CONSTANT)
    Q_PROPERTY(QString fa_monero MEMBER m_fa_monero CONSTANT)
    Q_PROPERTY(QString fa_money_bill MEMBER m_fa_money_bill CONSTANT)
    Q_PROPERTY(QString fa_money_bill_alt MEMBER m_fa_money_bill_alt CONSTANT)
    Q_PROPERTY(QString fa_money_bill_wave MEMBER m_fa_money_bill_wave CONSTANT)
    Q_PROPERTY(QString fa_money_bill_wave_alt MEMBER m_fa_money_bill_wave_alt CONSTANT)
    Q_PROPERTY(QString fa_money_check MEMBER m_fa_money_check CONSTANT)
    Q_PROPERTY(QString fa_money_check_alt MEMBER m_fa_money_check_alt CONSTANT)
    Q_PROPERTY(QString fa_monument MEMBER m_fa_monument CONSTANT)
    Q_PROPERTY(QString fa_moon MEMBER m_fa_moon CONSTANT)
    Q_PROPERTY(QString fa_mortar_pestle MEMBER m_fa_mortar_pestle CONSTANT)
    Q_PROPERTY(QString fa_mosque MEMBER m_fa_mosque CONSTANT)
    Q_PROPERTY(QString fa_motorcycle MEMBER m_fa_motorcycle CONSTANT)
    Q_PROPERTY(QString fa_mountain MEMBER m_fa_mountain CONSTANT)
    Q_PROPERTY(QString fa_mouse MEMBER m_fa_mouse CONSTANT)
    Q_PROPERTY(QString fa_mouse_pointer MEMBER m_fa_mouse_pointer CONSTANT)
    Q_PROPERTY(QString fa_mug_hot MEMBER m_fa_mug_hot CONSTANT)
    Q_PROPERTY(QString fa_music MEMBER m_fa_music CONSTANT)
    Q_PROPERTY(QString fa_napster MEMBER m_fa_napster CONSTANT)
    Q_PROPERTY(QString fa_neos MEMBER m_fa_neos CONSTANT)
    Q_PROPERTY(QString fa_network_wired MEMBER m_fa_network_wired CONSTANT)
    Q_PROPERTY(QString fa_neuter MEMBER m_fa_neuter CONSTANT)
    Q_PROPERTY(QString fa_newspaper MEMBER m_fa_newspaper CONSTANT)
    Q_PROPERTY(QString fa_nimblr MEMBER m_fa_nimblr CONSTANT)
    Q_PROPERTY(QString fa_node MEMBER m_fa_node CONSTANT)
    Q_PROPERTY(QString fa_node_js MEMBER m_fa_node_js CONSTANT)
    Q_PROPERTY(QString fa_not_equal MEMBER m_fa_not_equal CONSTANT)
    Q_PROPERTY(QString fa_notes_medical MEMBER m_fa_notes_medical CONSTANT)
    Q_PROPERTY(QString fa_npm MEMBER m_fa_npm CONSTANT)
    Q_PROPERTY(QString fa_ns8 MEMBER m_fa_ns8 CONSTANT)
    Q_PROPERTY(QString fa_nutritionix MEMBER m_fa_nutritionix CONSTANT)
    Q_PROPERTY(QString fa_object_group MEMBER m_fa_object_group CONSTANT)
    Q_PROPERTY(QString fa_object_ungroup MEMBER m_fa_object_ungroup CONSTANT)
    Q_PROPERTY(QString fa_odnoklassniki MEMBER m_fa_odnoklassniki CONSTANT)
    Q_PROPERTY(QString fa_odnoklassniki_square MEMBER m_fa_odnoklassniki_square CONSTANT)
    Q_PROPERTY(QString fa_oil_can MEMBER m_fa_oil_can CONSTANT)
    Q_PROPERTY(QString fa_old_republic MEMBER m_fa_old_republic CONSTANT)
    Q_PROPERTY(QString fa_om MEMBER m_fa_om CONSTANT)
    Q_PROPERTY(QString fa_opencart MEMBER m_fa_opencart CONSTANT)
    Q_PROPERTY(QString fa_openid MEMBER m_fa_openid CONSTANT)
    Q_PROPERTY(QString fa_opera MEMBER m_fa_opera CONSTANT)
    Q_PROPERTY(QString fa_optin_monster MEMBER m_fa_optin_monster CONSTANT)
    Q_PROPERTY(QString fa_orcid MEMBER m_fa_orcid CONSTANT)
    Q_PROPERTY(QString fa_osi MEMBER m_fa_osi CONSTANT)
    Q_PROPERTY(QString fa_otter MEMBER m_fa_otter CONSTANT)
    Q_PROPERTY(QString fa_outdent MEMBER m_fa_outdent CONSTANT)
    Q_PROPERTY(QString fa_page4 MEMBER m_fa_page4 CONSTANT)
    Q_PROPERTY(QString fa_pagelines MEMBER m_fa_pagelines CONSTANT)
    Q_PROPERTY(QString fa_pager MEMBER m_fa_pager CONSTANT)
    Q_PROPERTY(QString fa_paint_brush MEMBER m_fa_paint_brush CONSTANT)
    Q_PROPERTY(QString fa_paint_roller MEMBER m_fa_paint_roller CONSTANT)
    Q_PROPERTY(QString fa_palette MEMBER m_fa_palette CONSTANT)
    Q_PROPERTY(QString fa_palfed MEMBER m_fa_palfed CONSTANT)
    Q_PROPERTY(QString fa_pallet MEMBER m_fa_pallet CONSTANT)
    Q_PROPERTY(QString fa_paper_plane MEMBER m_fa_paper_plane CONSTANT)
    Q_PROPERTY(QString fa_paperclip MEMBER m_fa_paperclip CONSTANT)
    Q_PROPERTY(QString fa_parachute_box MEMBER m_fa_parachute_box CONSTANT)
    Q_PROPERTY(QString fa_paragraph MEMBER m_fa_paragraph CONSTANT)
    Q_PROPERTY(QString fa_parking MEMBER m_fa_parking CONSTANT)
    Q_PROPERTY(QString fa_passport MEMBER m_fa_passport CONSTANT)
    Q_PROPERTY(QString fa_pastafarianism MEMBER m_fa_pastafarianism CONSTANT)
    Q_PROPERTY(QString fa_paste MEMBER m_fa_paste CONSTANT)
    Q_PROPERTY(QString fa_patreon MEMBER m_fa_patreon CONSTANT)
    Q_PROPERTY(QString fa_pause MEMBER m_fa_pause CONSTANT)
    Q_PROPERTY(QString fa_pause_circle MEMBER m_fa_pause_circle CONSTANT)
    Q_PROPERTY(QString fa_paw MEMBER m_fa_paw CONSTANT)
    Q_PROPERTY(QString fa_paypal MEMBER m_fa_paypal CONSTANT)
    Q_PROPERTY(QString fa_peace MEMBER m_fa_peace CONSTANT)
    Q_PROPERTY(QString fa_pen MEMBER m_fa_pen CONSTANT)
    Q_PROPERTY(QString fa_pen_alt MEMBER m_fa_pen_alt CONSTANT)
    Q_PROPERTY(QString fa_pen_fancy MEMBER m_fa_pen_fancy CONSTANT)
    Q_PROPERTY(QString fa_pen_nib MEMBER m_fa_pen_nib CONSTANT)
    Q_PROPERTY(QString fa_pen_square MEMBER m_fa_pen_square CONSTANT)
    Q_PROPERTY(QString fa_pencil_alt MEMBER m_fa_pencil_alt CONSTANT)
    Q_PROPERTY(QString fa_pencil_ruler MEMBER m_fa_pencil_ruler CONSTANT)
    Q_PROPERTY(QString fa_penny_arcade MEMBER m_fa_penny_arcade CONSTANT)
    Q_PROPERTY(QString fa_people_carry MEMBER m_fa_people_carry CONSTANT)
    Q_PROPERTY(QString fa_pepper_hot MEMBER m_fa_pepper_hot CONSTANT)
    Q_PROPERTY(QString fa_percent MEMBER m_fa_percent CONSTANT)
    Q_PROPERTY(QString fa_percentage MEMBER m_fa_percentage CONSTANT)
    Q_PROPERTY(QString fa_periscope MEMBER m_fa_periscope CONSTANT)
    Q_PROPERTY(QString fa_person_booth MEMBER m_fa_person_booth CONSTANT)
    Q_PROPERTY(QString fa_phabricator MEMBER m_fa_phabricator CONSTANT)
    Q_PROPERTY(QString fa_phoenix_framework MEMBER m_fa_phoenix_framework CONSTANT)
    Q_PROPERTY(QString fa_phoenix_squadron MEMBER m_fa_phoenix_squadron CONSTANT)
    Q_PROPERTY(QString fa_phone MEMBER m_fa_phone CONSTANT)
    Q_PROPERTY(QString fa_phone_alt MEMBER m_fa_phone_alt CONSTANT)
    Q_PROPERTY(QString fa_phone_slash MEMBER m_fa_phone_slash CONSTANT)
    Q_PROPERTY(QString fa_phone_square MEMBER m_fa_phone_square CONSTANT)
    Q_PROPERTY(QString fa_phone_square_alt MEMBER m_fa_phone_square_alt CONSTANT)
    Q_PROPERTY(QString fa_phone_volume MEMBER m_fa_phone_volume CONSTANT)
    Q_PROPERTY(QString fa_photo_video MEMBER m_fa_photo_video CONSTANT)
    Q_PROPERTY(QString fa_php MEMBER m_fa_php CONSTANT)
    Q_PROPERTY(QString fa_pied_piper MEMBER m_fa_pied_piper CONSTANT)
    Q_PROPERTY(QString fa_pied_piper_alt MEMBER m_fa_pied_piper_alt CONSTANT)
    Q_PROPERTY(QString fa_pied_piper_hat MEMBER m_fa_pied_piper_hat CONSTANT)
    Q_PROPERTY(QString fa_pied_piper_pp MEMBER m_fa_pied_piper_pp CONSTANT)
    Q_PROPERTY(QString fa_piggy_bank MEMBER m_fa_piggy_bank CONSTANT)
    Q_PROPERTY(QString fa_pills MEMBER m_fa_pills CONSTANT)
    Q_PROPERTY(QString fa_pinterest MEMBER m_fa_pinterest CONSTANT)
    Q_PROPERTY(QString fa_pinterest_p MEMBER m_fa_pinterest_p CONSTANT)
    Q_PROPERTY(QString fa_pinterest_square MEMBER m_fa_pinterest_square CONSTANT)
    Q_PROPERTY(QString fa_pizza_slice MEMBER m_fa_pizza_slice CONSTANT)
    Q_PROPERTY(QString fa_place_of_worship MEMBER m_fa_place_of_worship CONSTANT)
    Q_PROPERTY(QString fa_plane MEMBER m_fa_plane CONSTANT)
    Q_PROPERTY(QString fa_plane_arrival MEMBER m_fa_plane_arrival CONSTANT)
    Q_PROPERTY(QString fa_plane_departure MEMBER m_fa_plane_departure CONSTANT)
    Q_PROPERTY(QString fa_play MEMBER m_fa_play CONSTANT)
    Q_PROPERTY(QString fa_play_circle MEMBER m_fa_play_circle CONSTANT)
    Q_PROPERTY(QString fa_playstation MEMBER m_fa_playstation CONSTANT)
    Q_PROPERTY(QString fa_plug MEMBER m_fa_plug CONSTANT)
    Q_PROPERTY(QString fa_plus MEMBER m_fa_plus CONSTANT)
    Q_PROPERTY(QString fa_plus_circle MEMBER m_fa_plus_circle CONSTANT)
    Q_PROPERTY(QString fa_plus_square MEMBER m_fa_plus_square CONSTANT)
    Q_PROPERTY(QString fa_podcast MEMBER m_fa_podcast CONSTANT)
    Q_PROPERTY(QString fa_poll MEMBER m_fa_poll CONSTANT)
    Q_PROPERTY(QString fa_poll_h MEMBER m_fa_poll_h CONSTANT)
    Q_PROPERTY(QString fa_poo MEMBER m_fa_poo CONSTANT)
    Q_PROPERTY(QString fa_poo_storm MEMBER m_fa_poo_storm CONSTANT)
    Q_PROPERTY(QString fa_poop MEMBER m_fa_poop CONSTANT)
    Q_PROPERTY(QString fa_portrait MEMBER m_fa_portrait CONSTANT)
    Q_PROPERTY(QString fa_pound_sign MEMBER m_fa_pound_sign CONSTANT)
    Q_PROPERTY(QString fa_power_off MEMBER m_fa_power_off CONSTANT)
    Q_PROPERTY(QString fa_pray MEMBER m_fa_pray CONSTANT)
    Q_PROPERTY(QString fa_praying_hands MEMBER m_fa_praying_hands CONSTANT)
    Q_PROPERTY(QString fa_prescription MEMBER m_fa_prescription CONSTANT)
    Q_PROPERTY(QString fa_prescription_bottle MEMBER m_fa_prescription_bottle CONSTANT)
    Q_PROPERTY(QString fa_prescription_bottle_alt MEMBER m_fa_prescription_bottle_alt CONSTANT)
    Q_PROPERTY(QString fa_print MEMBER m_fa_print CONSTANT)
    Q_PROPERTY(QString fa_procedures MEMBER m_fa_procedures CONSTANT)
    Q_PROPERTY(QString fa_product_hunt MEMBER m_fa_product_hunt CONSTANT)
    Q_PROPERTY(QString fa_project_diagram MEMBER m_fa_project_diagram CONSTANT)
    Q_PROPERTY(QString fa_pushed MEMBER m_fa_pushed CONSTANT)
    Q_PROPERTY(QString fa_puzzle_piece MEMBER m_fa_puzzle_piece CONSTANT)
    Q_PROPERTY(QString fa_python MEMBER m_fa_python CONSTANT)
    Q_PROPERTY(QString fa_qq MEMBER m_fa_qq CONSTANT)
    Q_PROPERTY(QString fa_qrcode MEMBER m_fa_qrcode CONSTANT)
    Q_PROPERTY(QString fa_question MEMBER m_fa_question CONSTANT)
    Q_PROPERTY(QString fa_question_circle MEMBER m_fa_question_circle CONSTANT)
    Q_PROPERTY(QString fa_quidditch MEMBER m_fa_quidditch CONSTANT)
    Q_PROPERTY(QString fa_quinscape MEMBER m_fa_quinscape CONSTANT)
    Q_PROPERTY(QString fa_quora MEMBER m_fa_quora CONSTANT)
    Q_PROPERTY(QString fa_quote_left MEMBER m_fa_quote_left CONSTANT)
    Q_PROPERTY(QString fa_quote_right MEMBER m_fa_quote_right CONSTANT)
    Q_PROPERTY(QString fa_quran MEMBER m_fa_quran CONSTANT)
    Q_PROPERTY(QString fa_r_project MEMBER m_fa_r_project CONSTANT)
    Q_PROPERTY(QString fa_radiation MEMBER m_fa_radiation CONSTANT)
    Q_PROPERTY(QString fa_radiation_alt MEMBER m_fa_radiation_alt CONSTANT)
    Q_PROPERTY(QString fa_rainbow MEMBER m_fa_rainbow CONSTANT)
    Q_PROPERTY(QString fa_random MEMBER m_fa_random CONSTANT)
    Q_PROPERTY(QString fa_raspberry_pi MEMBER m_fa_raspberry_pi CONSTANT)
    Q_PROPERTY(QString fa_ravelry MEMBER m_fa_ravelry CONSTANT)
    Q_PROPERTY(QString fa_react MEMBER m_fa_react CONSTANT)
    Q_PROPERTY(QString fa_reacteurope MEMBER m_fa_reacteurope CONSTANT)
    Q_PROPERTY(QString fa_readme MEMBER m_fa_readme CONSTANT)
    Q_PROPERTY(QString fa_rebel MEMBER m_fa_rebel CONSTANT)
    Q_PROPERTY(QString fa_receipt MEMBER m_fa_receipt CONSTANT)
    Q_PROPERTY(QString fa_record_vinyl MEMBER m_fa_record_vinyl CONSTANT)
    Q_PROPERTY(QString fa_recycle MEMBER m_fa_recycle CONSTANT)
    Q_PROPERTY(QString fa_red_river MEMBER m_fa_red_river CONSTANT)
    Q_PROPERTY(QString fa_reddit MEMBER m_fa_reddit CONSTANT)
    Q_PROPERTY(QString fa_reddit_alien MEMBER m_fa_reddit_alien CONSTANT)
    Q_PROPERTY(QString fa_reddit_square MEMBER m_fa_reddit_square CONSTANT)
    Q_PROPERTY(QString fa_redhat MEMBER m_fa_redhat CONSTANT)
    Q_PROPERTY(QString fa_redo MEMBER m_fa_redo CONSTANT)
    Q_PROPERTY(QString fa_redo_alt MEMBER m_fa_redo_alt CONSTANT)
    Q_PROPERTY(QString fa_registered MEMBER m_fa_registered CONSTANT)
    Q_PROPERTY(QString fa_remove_format MEMBER m_fa_remove_format CONSTANT)
    Q_PROPERTY(QString fa_renren MEMBER m_fa_renren CONSTANT)
    Q_PROPERTY(QString fa_reply MEMBER m_fa_reply CONSTANT)
    Q_PROPERTY(QString fa_reply_all MEMBER m_fa_reply_all CONSTANT)
    Q_PROPERTY(QString fa_replyd MEMBER m_fa_replyd CONSTANT)
    Q_PROPERTY(QString fa_republican MEMBER m_fa_republican CONSTANT)
    Q_PROPERTY(QString fa_researchgate MEMBER m_fa_researchgate CONSTANT)
    Q_PROPERTY(QString fa_resolving MEMBER m_fa_resolving CONSTANT)
    Q_PROPERTY(QString fa_restroom MEMBER m_fa_restroom CONSTANT)
    Q_PROPERTY(QString fa_retweet MEMBER m_fa_retweet CONSTANT)
    Q_PROPERTY(QString fa_rev MEMBER m_fa_rev CONSTANT)
    Q_PROPERTY(QString fa_ribbon MEMBER m_fa_ribbon CONSTANT)
    Q_PROPERTY(QString fa_ring MEMBER m_fa_ring CONSTANT)
    Q_PROPERTY(QString fa_road MEMBER m_fa_road CONSTANT)
    Q_PROPERTY(QString fa_robot MEMBER m_fa_robot CONSTANT)
    Q_PROPERTY(QString fa_rocket MEMBER m_fa_rocket CONSTANT)
    Q_PROPERTY(QString fa_rocketchat MEMBER m_fa_rocketchat CONSTANT)
    Q_PROPERTY(QString fa_rockrms MEMBER m_fa_rockrms CONSTANT)
    Q_PROPERTY(QString fa_route MEMBER m_fa_route CONSTANT)
    Q_PROPERTY(QString fa_rss MEMBER m_fa_rss CONSTANT)
    Q_PROPERTY(QString fa_rss_square MEMBER m_fa_rss_square CONSTANT)
    Q_PROPERTY(QString fa_ruble_sign MEMBER m_fa_ruble_sign CONSTANT)
    Q_PROPERTY(QString fa_ruler MEMBER m_fa_ruler CONSTANT)
    Q_PROPERTY(QString fa_ruler_combined MEMBER m_fa_ruler_combined CONSTANT)
    Q_PROPERTY(QString fa_ruler_horizontal MEMBER m_fa_ruler_horizontal CONSTANT)
    Q_PROPERTY(QString fa_ruler_vertical MEMBER m_fa_ruler_vertical CONSTANT)
    Q_PROPERTY(QString fa_running MEMBER m_fa_running CONSTANT)
    Q_PROPERTY(QString fa_rupee_sign MEMBER m_fa_rupee_sign CONSTANT)
    Q_PROPERTY(QString fa_sad_cry MEMBER m_fa_sad_cry CONSTANT)
    Q_PROPERTY(QString fa_sad_tear MEMBER m_fa_sad_tear CONSTANT)
    Q_PROPERTY(QString fa_safari MEMBER m_fa_safari CONSTANT)
    Q_PROPERTY(QString fa_salesforce MEMBER m_fa_salesforce CONSTANT)
    Q_PROPERTY(QString fa_sass MEMBER m_fa_sass CONSTANT)
    Q_PROPERTY(QString fa_satellite MEMBER m_fa_satellite CONSTANT)
    Q_PROPERTY(QString fa_satellite_dish MEMBER m_fa_satellite_dish CONSTANT)
    Q_PROPERTY(QString fa_save MEMBER m_fa_save CONSTANT)
    Q_PROPERTY(QString fa_schlix MEMBER m_fa_schlix CONSTANT)
    Q_PROPERTY(QString fa_school MEMBER m_fa_school CONSTANT)
    Q_PROPERTY(QString fa_screwdriver MEMBER m_fa_screwdriver CONSTANT)
    Q_PROPERTY(QString fa_scribd MEMBER m_fa_scribd CONSTANT)
    Q_PROPERTY(QString fa_scroll MEMBER m_fa_scroll CONSTANT)
    Q_PROPERTY(QString fa_sd_card MEMBER m_fa_sd_card CONSTANT)
    Q_PROPERTY(QString fa_search MEMBER m_fa_search CONSTANT)
    Q_PROPERTY(QString fa_search_dollar MEMBER m_fa_search_dollar CONSTANT)
    Q_PROPERTY(QString fa_search_location MEMBER m_fa_search_location CONSTANT)
    Q_PROPERTY(QString fa_search_minus MEMBER m_fa_search_minus CONSTANT)
    Q_PROPERTY(QString fa_search_plus MEMBER m_fa_search_plus CONSTANT)
    Q_PROPERTY(QString fa_searchengin MEMBER m_fa_searchengin CONSTANT)
    Q_PROPERTY(QString fa_seedling MEMBER m_fa_seedling CONSTANT)
    Q_PROPERTY(QString fa_sellcast MEMBER m_fa_sellcast CONSTANT)
    Q_PROPERTY(QString fa_sellsy MEMBER m_fa_sellsy CONSTANT)
    Q_PROPERTY(QString fa_server MEMBER m_fa_server CONSTANT)
    Q_PROPERTY(QString fa_servicestack MEMBER m_fa_servicestack CONSTANT)
    Q_PROPERTY(QString fa_shapes MEMBER m_fa_shapes CONSTANT)
    Q_PROPERTY(QString fa_share MEMBER m_fa_share CONSTANT)
    Q_PROPERTY(QString fa_share_alt MEMBER m_fa_share_alt CONSTANT)
    Q_PROPERTY(QString fa_share_alt_square MEMBER m_fa_share_alt_square CONSTANT)
    Q_PROPERTY(QString fa_share_square MEMBER m_fa_share_square CONSTANT)
    Q_PROPERTY(QString fa_shekel_sign MEMBER m_fa_shekel_sign CONSTANT)
    Q_PROPERTY(QString fa_shield_alt MEMBER m_fa_shield_alt CONSTANT)
    Q_PROPERTY(QString fa_ship MEMBER m_fa_ship CONSTANT)
    Q_PROPERTY(QString fa_shipping_fast MEMBER m_fa_shipping_fast CONSTANT)
    Q_PROPERTY(QString fa_shirtsinbulk MEMBER m_fa_shirtsinbulk CONSTANT)
    Q_PROPERTY(QString fa_shoe_prints MEMBER m_fa_shoe_prints CONSTANT)
    Q_PROPERTY(QString fa_shopping_bag MEMBER m_fa_shopping_bag CONSTANT)
    Q_PROPERTY(QString fa_shopping_basket MEMBER m_fa_shopping_basket CONSTANT)
    Q_PROPERTY(QString fa_shopping_cart MEMBER m_fa_shopping_cart CONSTANT)
    Q_PROPERTY(QString fa_shopware MEMBER m_fa_shopware CONSTANT)
    Q_PROPERTY(QString fa_shower MEMBER m_fa_shower CONSTANT)
    Q_PROPERTY(QString fa_shuttle_van MEMBER m_fa_shuttle_van CONSTANT)
    Q_PROPERTY(QString fa_sign MEMBER m_fa_sign CONSTANT)
    Q_PROPERTY(QString fa_sign_in_alt MEMBER m_fa_sign_in_alt CONSTANT)
    Q_PROPERTY(QString fa_sign_language MEMBER m_fa_sign_language CONSTANT)
    Q_PROPERTY(QString fa_sign_out_alt MEMBER m_fa_sign_out_alt CONSTANT)
    Q_PROPERTY(QString fa_signal MEMBER m_fa_signal CONSTANT)
    Q_PROPERTY(QString fa_signature MEMBER m_fa_signature CONSTANT)
    Q_PROPERTY(QString fa_sim_card MEMBER m_fa_sim_card CONSTANT)
    Q_PROPERTY(QString fa_simplybuilt MEMBER m_fa_simplybuilt CONSTANT)
    Q_PROPERTY(QString fa_sistrix MEMBER m_fa_sistrix CONSTANT)
    Q_PROPERTY(QString fa_sitemap MEMBER m_fa_sitemap CONSTANT)
    Q_PROPERTY(QString fa_sith MEMBER m_fa_sith CONSTANT)
    Q_PROPERTY(QString fa_skating MEMBER m_fa_skating CONSTANT)
    Q_PROPERTY(QString fa_sketch MEMBER m_fa_sketch CONSTANT)
    Q_PROPERTY(QString fa_skiing MEMBER m_fa_skiing CONSTANT)
    Q_PROPERTY(QString fa_skiing_nordic MEMBER m_fa_skiing_nordic CONSTANT)
    Q_PROPERTY(QString fa_skull MEMBER m_fa_skull CONSTANT)
    Q_PROPERTY(QString fa_skull_crossbones MEMBER m_fa_skull_crossbones CONSTANT)
    Q_PROPERTY(QString fa_skyatlas MEMBER m_fa_skyatlas CONSTANT)
    Q_PROPERTY(QString fa_skype MEMBER m_fa_skype CONSTANT)
    Q_PROPERTY(QString fa_slack MEMBER m_fa_slack CONSTANT)
    Q_PROPERTY(QString fa_slack_hash MEMBER m_fa_slack_hash CONSTANT)
    Q_PROPERTY(QString fa_slash MEMBER m_fa_slash CONSTANT)
    Q_PROPERTY(QString fa_sleigh MEMBER m_fa_sleigh CONSTANT)
    Q_PROPERTY(QString fa_sliders_h MEMBER m_fa_sliders_h CONSTANT)
    Q_PROPERTY(QString fa_slideshare MEMBER m_fa_slideshare CONSTANT)
    Q_PROPERTY(QString fa_smile MEMBER m_fa_smile CONSTANT)
    Q_PROPERTY(QString fa_smile_beam MEMBER m_fa_smile_beam CONSTANT)
    Q_PROPERTY(QString fa_smile_wink MEMBER m_fa_smile_wink CONSTANT)
    Q_PROPERTY(QString fa_smog MEMBER m_fa_smog CONSTANT)
    Q_PROPERTY(QString fa_smoking MEMBER m_fa_smoking CONSTANT)
    Q_PROPERTY(QString fa_smoking_ban MEMBER m_fa_smoking_ban CONSTANT)
    Q_PROPERTY(QString fa_sms MEMBER m_fa_sms CONSTANT)
    Q_PROPERTY(QString fa_snapchat MEMBER m_fa_snapchat CONSTANT)
    Q_PROPERTY(QString fa_snapchat_ghost MEMBER m_fa_snapchat_ghost CONSTANT)
    Q_PROPERTY(QString fa_snapchat_square MEMBER m_fa_snapchat_square CONSTANT)
    Q_PROPERTY(QString fa_snowboarding MEMBER m_fa_snowboarding CONSTANT)
    Q_PROPERTY(QString fa_snowflake MEMBER m_fa_snowflake CONSTANT)
    Q_PROPERTY(QString fa_snowman MEMBER m_fa_snowman CONSTANT)
    Q_PROPERTY(QString fa_snowplow MEMBER m_fa_snowplow CONSTANT)
    Q_PROPERTY(QString fa_socks MEMBER m_fa_socks CONSTANT)
    Q_PROPERTY(QString fa_solar_panel MEMBER m_fa_solar_panel CONSTANT)
    Q_PROPERTY(QString fa_sort MEMBER m_fa_sort CONSTANT)
    Q_PROPERTY(QString fa_sort_alpha_down MEMBER m_fa_sort_alpha_down CONSTANT)
    Q_PROPERTY(QString fa_sort_alpha_down_alt MEMBER m_fa_sort_alpha_down_alt CONSTANT)
    Q_PROPERTY(QString fa_sort_alpha_up MEMBER m_fa_sort_alpha_up CONSTANT)
    Q_PROPERTY(QString fa_sort_alpha_up_alt MEMBER m_fa_sort_alpha_up_alt CONSTANT)
    Q_PROPERTY(QString fa_sort_amount_down MEMBER m_fa_sort_amount_down CONSTANT)
    Q_PROPERTY(QString fa_sort_amount_down_alt MEMBER m_fa_sort_amount_down_alt CONSTANT)
    Q_PROPERTY(QString fa_sort_amount_up MEMBER m_fa_sort_amount_up CONSTANT)
    Q_PROPERTY(QString fa_sort_amount_up_alt MEMBER m_fa_sort_amount_up_alt CONSTANT)
    Q_PROPERTY(QString fa_sort_down MEMBER m_fa_sort_down CONSTANT)
    Q_PROPERTY(QString fa_sort_numeric_down MEMBER m_fa_sort_numeric_down CONSTANT)
    Q_PROPERTY(QString fa_sort_numeric_down_alt MEMBER m_fa_sort_numeric_down_alt CONSTANT)
    Q_PROPERTY(QString fa_sort_numeric_up MEMBER m_fa_sort_numeric_up CONSTANT)
    Q_PROPERTY(QString fa_sort_numeric_up_alt MEMBER m_fa_sort_numeric_up_alt CONSTANT)
    Q_PROPERTY(QString fa_sort_up MEMBER m_fa_sort_up CONSTANT)
    Q_PROPERTY(QString fa_soundcloud MEMBER m_fa_soundcloud CONSTANT)
    Q_PROPERTY(QString fa_sourcetree MEMBER m_fa_sourcetree CONSTANT)
    Q_PROPERTY(QString fa_spa MEMBER m_fa_spa CONSTANT)
    Q_PROPERTY(QString fa_space_shuttle MEMBER m_fa_space_shuttle CONSTANT)
    Q_PROPERTY(QString fa_speakap MEMBER m_fa_speakap CONSTANT)
    Q_PROPERTY(QString fa_speaker_deck MEMBER m_fa_speaker_deck CONSTANT)
    Q_PROPERTY(QString fa_spell_check MEMBER m_fa_spell_check CONSTANT)
    Q_PROPERTY(QString fa_spider MEMBER m_fa_spider CONSTANT)
    Q_PROPERTY(QString fa_spinner MEMBER m_fa_spinner CONSTANT)
    Q_PROPERTY(QString fa_splotch MEMBER m_fa_splotch CONSTANT)
    Q_PROPERTY(QString fa_spotify MEMBER m_fa_spotify CONSTANT)
    Q_PROPERTY(QString fa_spray_can MEMBER m_fa_spray_can CONSTANT)
    Q_PROPERTY(QString fa_square MEMBER m_fa_square CONSTANT)
    Q_PROPERTY(QString fa_square_full MEMBER m_fa_square_full CONSTANT)
    Q_PROPERTY(QString fa_square_root_alt MEMBER m_fa_square_root_alt CONSTANT)
    Q_PROPERTY(QString fa_squarespace MEMBER m_fa_squarespace CONSTANT)
    Q_PROPERTY(QString fa_stack_exchange MEMBER m_fa_stack_exchange CONSTANT)
    Q_PROPERTY(QString fa_stack_overflow MEMBER m_fa_stack_overflow CONSTANT)
    Q_PROPERTY(QString fa_stackpath MEMBER m_fa_stackpath CONSTANT)
    Q_PROPERTY(QString fa_stamp MEMBER m_fa_stamp CONSTANT)
    Q_PROPERTY(QString fa_star MEMBER m_fa_star CONSTANT)
    Q_PROPERTY(QString fa_star_and_crescent MEMBER m_fa_star_and_crescent CONSTANT)
    Q_PROPERTY(QString fa_star_half MEMBER m_fa_star_half CONSTANT)
    Q_PROPERTY(QString fa_star_half_alt MEMBER m_fa_star_half_alt CONSTANT)
    Q_PROPERTY(QString fa_star_of_david MEMBER m_fa_star_of_david CONSTANT)
    Q_PROPERTY(QString fa_star_of_life MEMBER m_fa_star_of_life CONSTANT)
    Q_PROPERTY(QString fa_staylinked MEMBER m_fa_staylinked CONSTANT)
    Q_PROPERTY(QString fa_steam MEMBER m_fa_steam CONSTANT)
    Q_PROPERTY(QString fa_steam_square MEMBER m_fa_steam_square CONSTANT)
    Q_PROPERTY(QString fa_steam_symbol MEMBER m_fa_steam_symbol CONSTANT)
    Q_PROPERTY(QString fa_step_backward MEMBER m_fa_step_backward CONSTANT)
    Q_PROPERTY(QString fa_step_forward MEMBER m_fa_step_forward CONSTANT)
    Q_PROPERTY(QString fa_stethoscope MEMBER m_fa_stethoscope CONSTANT)
    Q_PROPERTY(QString fa_sticker_mule MEMBER m_fa_sticker_mule CONSTANT)
    Q_PROPERTY(QString fa_sticky_note MEMBER m_fa_sticky_note CONSTANT)
    Q_PROPERTY(QString fa_stop MEMBER m_fa_stop CONSTANT)
    Q_PROPERTY(QString fa_stop_circle MEMBER m_fa_stop_circle CONSTANT)
    Q_PROPERTY(QString fa_stopwatch MEMBER m_fa_stopwatch CONSTANT)
    Q_PROPERTY(QString fa_store MEMBER m_fa_store CONSTANT)
    Q_PROPERTY(QString fa_store_alt MEMBER m_fa_store_alt CONSTANT)
    Q_PROPERTY(QString fa_strava MEMBER m_fa_strava CONSTANT)
    Q_PROPERTY(QString fa_stream MEMBER m_fa_stream CONSTANT)
    Q_PROPERTY(QString fa_street_view MEMBER m_fa_street_view CONSTANT)
    Q_PROPERTY(QString fa_strikethrough MEMBER m_fa_strikethrough CONSTANT)
    Q_PROPERTY(QString fa_stripe MEMBER m_fa_stripe CONSTANT)
    Q_PROPERTY(QString fa_stripe_s MEMBER m_fa_stripe_s CONSTANT)
    Q_PROPERTY(QString fa_stroopwafel MEMBER m_fa_stroopwafel CONSTANT)
    Q_PROPERTY(QString fa_studiovinari MEMBER m_fa_studiovinari CONSTANT)
    Q_PROPERTY(QString fa_stumbleupon MEMBER m_fa_stumbleupon CONSTANT)
    Q_PROPERTY(QString fa_stumbleupon_circle MEMBER m_fa_stumbleupon_circle CONSTANT)
    Q_PROPERTY(QString fa_subscript MEMBER m_fa_subscript CONSTANT)
    Q_PROPERTY(QString fa_subway MEMBER m_fa_subway CONSTANT)
    Q_PROPERTY(QString fa_suitcase MEMBER m_fa_suitcase CONSTANT)
    Q_PROPERTY(QString fa_suitcase_rolling MEMBER m_fa_suitcase_rolling CONSTANT)
    Q_PROPERTY(QString fa_sun MEMBER m_fa_sun CONSTANT)
    Q_PROPERTY(QString fa_superpowers MEMBER m_fa_superpowers CONSTANT)
    Q_PROPERTY(QString fa_superscript MEMBER m_fa_superscript CONSTANT)
    Q_PROPERTY(QString fa_supple MEMBER m_fa_supple CONSTANT)
    Q_PROPERTY(QString fa_surprise MEMBER m_fa_surprise CONSTANT)
    Q_PROPERTY(QString fa_suse MEMBER m_fa_suse CONSTANT)
    Q_PROPERTY(QString fa_swatchbook MEMBER m_fa_swatchbook CONSTANT)
    Q_PROPERTY(QString fa_swift MEMBER m_fa_swift CONSTANT)
    Q_PROPERTY(QString fa_swimmer MEMBER m_fa_swimmer CONSTANT)
    Q_PROPERTY(QString fa_swimming_pool MEMBER m_fa_swimming_pool CONSTANT)
    Q_PROPERTY(QString fa_symfony MEMBER m_fa_symfony CONSTANT)
    Q_PROPERTY(QString fa_synagogue MEMBER m_fa_synagogue CONSTANT)
    Q_PROPERTY(QString fa_sync MEMBER m_fa_sync CONSTANT)
    Q_PROPERTY(QString fa_sync_alt MEMBER m_fa_sync_alt CONSTANT)
    Q_PROPERTY(QString fa_syringe MEMBER m_fa_syringe CONSTANT)
    Q_PROPERTY(QString fa_table MEMBER m_fa_table CONSTANT)
    Q_PROPERTY(QString fa_table_tennis MEMBER m_fa_table_tennis CONSTANT)
    Q_PROPERTY(QString fa_tablet MEMBER m_fa_tablet CONSTANT)
    Q_PROPERTY(QString fa_tablet_alt MEMBER m_fa_tablet_alt CONSTANT)
    Q_PROPERTY(QString fa_tablets MEMBER m_fa_tablets CONSTANT)
    Q_PROPERTY(QString fa_tachometer_alt MEMBER m_fa_tachometer_alt CONSTANT)
    Q_PROPERTY(QString fa_tag MEMBER m_fa_tag CONSTANT)
    Q_PROPERTY(QString fa_tags MEMBER m_fa_tags CONSTANT)
    Q_PROPERTY(QString fa_tape MEMBER m_fa_tape CONSTANT)
    Q_PROPERTY(QString fa_tasks MEMBER m_fa_tasks CONSTANT)
    Q_PROPERTY(QString fa_taxi MEMBER m_fa_taxi CONSTANT)
    Q_PROPERTY(QString fa_teamspeak MEMBER m_fa_teamspeak CONSTANT)
    Q_PROPERTY(QString fa_teeth MEMBER m_fa_teeth CONSTANT)
    Q_PROPERTY(QString fa_teeth_open MEMBER m_fa_teeth_open CONSTANT)
    Q_PROPERTY(QString fa_telegram MEMBER m_fa_telegram CONSTANT)
    Q_PROPERTY(QString fa_telegram_plane MEMBER m_fa_telegram_plane CONSTANT)
    Q_PROPERTY(QString fa_temperature_high MEMBER m_fa_temperature_high CONSTANT)
    Q_PROPERTY(QString fa_temperature_low MEMBER m_fa_temperature_low CONSTANT)
    Q_PROPERTY(QString fa_tencent_weibo MEMBER m_fa_tencent_weibo CONSTANT)
    Q_PROPERTY(QString fa_tenge MEMBER m_fa_tenge CONSTANT)
    Q_PROPERTY(QString fa_terminal MEMBER m_fa_terminal CONSTANT)
    Q_PROPERTY(QString fa_text_height MEMBER m_fa_text_height CONSTANT)
    Q_PROPERTY(QString fa_text_width MEMBER m_fa_text_width CONSTANT)
    Q_PROPERTY(QString fa_th MEMBER m_fa_th CONSTANT)
    Q_PROPERTY(QString fa_th_large MEMBER m_fa_th_large CONSTANT)
    Q_PROPERTY(QString fa_th_list MEMBER m_fa_th_list CONSTANT)
    Q_PROPERTY(QString fa_the_red_yeti MEMBER m_fa_the_red_yeti CONSTANT)
    Q_PROPERTY(QString fa_theater_masks MEMBER m_fa_theater_masks CONSTANT)
    Q_PROPERTY(QString fa_themeco MEMBER m_fa_themeco CONSTANT)
    Q_PROPERTY(QString fa_themeisle MEMBER m_fa_themeisle CONSTANT)
    Q_PROPERTY(QString fa_thermometer MEMBER m_fa_thermometer CONSTANT)
    Q_PROPERTY(QString fa_thermometer_empty MEMBER m_fa_thermometer_empty CONSTANT)
    Q_PROPERTY(QString fa_thermometer_full MEMBER m_fa_thermometer_full CONSTANT)
    Q_PROPERTY(QString fa_thermometer_half MEMBER m_fa_thermometer_half CONSTANT)
    Q_PROPERTY(QString fa_thermometer_quarter MEMBER m_fa_thermometer_quarter CONSTANT)
    Q_PROPERTY(QString fa_thermometer_three_quarters MEMBER m_fa_thermometer_three_quarters CONSTANT)
    Q_PROPERTY(QString fa_think_peaks MEMBER m_fa_think_peaks CONSTANT)
    Q_PROPERTY(QString fa_thumbs_down MEMBER m_fa_thumbs_down CONSTANT)
    Q_PROPERTY(QString fa_thumbs_up MEMBER m_fa_thumbs_up CONSTANT)
    Q_PROPERTY(QString fa_thumbtack MEMBER m_fa_thumbtack CONSTANT)
    Q_PROPERTY(QString fa_ticket_alt MEMBER m_fa_ticket_alt CONSTANT)
    Q_PROPERTY(QString fa_times MEMBER m_fa_times CONSTANT)
    Q_PROPERTY(QString fa_times_circle MEMBER m_fa_times_circle CONSTANT)
    Q_PROPERTY(QString fa_tint MEMBER m_fa_tint CONSTANT)
    Q_PROPERTY(QString fa_tint_slash MEMBER m_fa_tint_slash CONSTANT)
    Q_PROPERTY(QString fa_tired MEMBER m_fa_tired CONSTANT)
    Q_PROPERTY(QString fa_toggle_off MEMBER m_fa_toggle_off CONSTANT)
    Q_PROPERTY(QString fa_toggle_on MEMBER m_fa_toggle_on CONSTANT)
    Q_PROPERTY(QString fa_toilet MEMBER m_fa_toilet CONSTANT)
    Q_PROPERTY(QString fa_toilet_paper MEMBER m_fa_toilet_paper CONSTANT)
    Q_PROPERTY(QString fa_toolbox MEMBER m_fa_toolbox CONSTANT)
    Q_PROPERTY(QString fa_tools MEMBER m_fa_tools CONSTANT)
    Q_PROPERTY(QString fa_tooth MEMBER m_fa_tooth CONSTANT)
    Q_PROPERTY(QString fa_torah MEMBER m_fa_torah CONSTANT)
    Q_PROPERTY(QString fa_torii_gate MEMBER m_fa_torii_gate CONSTANT)
    Q_PROPERTY(QString fa_tractor MEMBER m_fa_tractor CONSTANT)
    Q_PROPERTY(QString fa_trade_federation MEMBER m_fa_trade_federation CONSTANT)
    Q_PROPERTY(QString fa_trademark MEMBER m_fa_trademark CONSTANT)
    Q_PROPERTY(QString fa_traffic_light MEMBER m_fa_traffic_light CONSTANT)
    Q_PROPERTY(QString fa_train MEMBER m_fa_train CONSTANT)
    Q_PROPERTY(QString fa_tram MEMBER m_fa_tram CONSTANT)
    Q_PROPERTY(QString fa_transgender MEMBER m_fa_transgender CONSTANT)
    Q_PROPERTY(QString fa_transgender_alt MEMBER m_fa_transgender_alt CONSTANT)
    Q_PROPERTY(QString fa_trash MEMBER m_fa_trash CONSTANT)
    Q_PROPERTY(QString fa_trash_alt MEMBER m_fa_trash_alt CONSTANT)
    Q_PROPERTY(QString fa_trash_restore MEMBER m_fa_trash_restore CONSTANT)
    Q_PROPERTY(QString fa_trash_restore_alt MEMBER m_fa_trash_restore_alt CONSTANT)
    Q_PROPERTY(QString fa_tree MEMBER m_fa_tree CONSTANT)
    Q_PROPERTY(QString fa_trello MEMBER m_fa_trello CONSTANT)
    Q_PROPERTY(QString fa_tripadvisor MEMBER m_fa_tripadvisor CONSTANT)
    Q_PROPERTY(QString fa_trophy MEMBER m_fa_trophy CONSTANT)
    Q_PROPERTY(QString fa_truck MEMBER m_fa_truck CONSTANT)
    Q_PROPERTY(QString fa_truck_loading MEMBER m_fa_truck_loading CONSTANT)
    Q_PROPERTY(QString fa_truck_monster MEMBER m_fa_truck_monster CONSTANT)
    Q_PROPERTY(QString fa_truck_moving MEMBER m_fa_truck_moving CONSTANT)
    Q_PROPERTY(QString fa_truck_pickup MEMBER m_fa_truck_pickup CONSTANT)
    Q_PROPERTY(QString fa_tshirt MEMBER m_fa_tshirt CONSTANT)
    Q_PROPERTY(QString fa_tty MEMBER m_fa_tty CONSTANT)
    Q_PROPERTY(QString fa_tumblr MEMBER m_fa_tumblr CONSTANT)
    Q_PROPERTY(QString fa_tumblr_square MEMBER m_fa_tumblr_square CONSTANT)
    Q_PROPERTY(QString fa_tv MEMBER m_fa_tv CONSTANT)
    Q_PROPERTY(QString fa_twitch MEMBER m_fa_twitch CONSTANT)
    Q_PROPERTY(QString fa_twitter MEMBER m_fa_twitter CONSTANT)
    Q_PROPERTY(QString fa_twitter_square MEMBER m_fa_twitter_square CONSTANT)
    Q_PROPERTY(QString fa_typo3 MEMBER m_fa_typo3 CONSTANT)
    Q_PROPERTY(QString fa_uber MEMBER m_fa_uber CONSTANT)
    Q_PROPERTY(QString fa_ubuntu MEMBER m_fa_ubuntu CONSTANT)
    Q_PROPERTY(QString fa_uikit MEMBER m_fa_uikit CONSTANT)
    Q_PROPERTY(QString fa_umbraco MEMBER m_fa_umbraco CONSTANT)
    Q_PROPERTY(QString fa_umbrella MEMBER m_fa_umbrella CONSTANT)
    Q_PROPERTY(QString fa_umbrella_beach MEMBER m_fa_umbrella_beach CONSTANT)
    Q_PROPERTY(QString fa_underline MEMBER m_fa_underline CONSTANT)
    Q_PROPERTY(QString fa_undo MEMBER m_fa_undo CONSTANT)
    Q_PROPERTY(QString fa_undo_alt MEMBER m_fa_undo_alt CONSTANT)
    Q_PROPERTY(QString fa_uniregistry MEMBER m_fa_uniregistry CONSTANT)
    Q_PROPERTY(QString fa_universal_access MEMBER m_fa_universal_access CONSTANT)
    Q_PROPERTY(QString fa_university MEMBER m_fa_university CONSTANT)
    Q_PROPERTY(QString fa_unlink MEMBER m_fa_unlink CONSTANT)
    Q_PROPERTY(QString fa_unlock MEMBER m_fa_unlock CONSTANT)
    Q_PROPERTY(QString fa_unlock_alt MEMBER m_fa_unlock_alt CONSTANT)
    Q_PROPERTY(QString fa_untappd MEMBER m_fa_untappd CONSTANT)
    Q_PROPERTY(QString fa_upload MEMBER m_fa_upload CONSTANT)
    Q_PROPERTY(QString fa_ups MEMBER m_fa_ups CONSTANT)
    Q_PROPERTY(QString fa_usb MEMBER m_fa_usb CONSTANT)
    Q_PROPERTY(QString fa_user MEMBER m_fa_user CONSTANT)
    Q_PROPERTY(QString fa_user_alt MEMBER m_fa_user_alt CONSTANT)
    Q_PROPERTY(QString fa_user_alt_slash MEMBER m_fa_user_alt_slash CONSTANT)
    Q_PROPERTY(QString fa_user_astronaut MEMBER m_fa_user_astronaut CONSTANT)
    Q_PROPERTY(QString fa_user_check MEMBER m_fa_user_check CONSTANT)
    Q_PROPERTY(QString fa_user_circle MEMBER m_fa_user_circle CONSTANT)
    Q_PROPERTY(QString fa_user_clock MEMBER m_fa_user_clock CONSTANT)
    Q_PROPERTY(QString fa_user_cog MEMBER m_fa_user_cog CONSTANT)
    Q_PROPERTY(QString fa_user_edit MEMBER m_fa_user_edit CONSTANT)
    Q_PROPERTY(QString fa_user_friends MEMBER m_fa_user_friends CONSTANT)
    Q_PROPERTY(QString fa_user_graduate MEMBER m_fa_user_graduate CONSTANT)
    Q_PROPERTY(QString fa_user_injured MEMBER m_fa_user_injured CONSTANT)
    Q_PROPERTY(QString fa_user_lock MEMBER m_fa_user_lock CONSTANT)
    Q_PROPERTY(QString fa_user_md MEMBER m_fa_user_md CONSTANT)
    Q_PROPERTY(QString fa_user_minus MEMBER m_fa_user_minus CONSTANT)
    Q_PROPERTY(QString fa_user_ninja MEMBER m_fa_user_ninja CONSTANT)
    Q_PROPERTY(QString fa_user_nurse MEMBER m_fa_user_nurse CONSTANT)
    Q_PROPERTY(QString fa_user_plus MEMBER m_fa_user_plus CONSTANT)
    Q_PROPERTY(QString fa_user_secret MEMBER m_fa_user_secret CONSTANT)
    Q_PROPERTY(QString fa_user_shield MEMBER m_fa_user_shield CONSTANT)
    Q_PROPERTY(QString fa_user_slash MEMBER m_fa_user_slash CONSTANT)
    Q_PROPERTY(QString fa_user_tag MEMBER m_fa_user_tag CONSTANT)
    Q_PROPERTY(QString fa_user_tie MEMBER m_fa_user_tie CONSTANT)
    Q_PROPERTY(QString fa_user_times MEMBER m_fa_user_times CONSTANT)
    Q_PROPERTY(QString fa_users MEMBER m_fa_users CONSTANT)
    Q_PROPERTY(QString fa_users_cog MEMBER m_fa_users_cog CONSTANT)
    Q_PROPERTY(QString fa_usps MEMBER m_fa_usps CONSTANT)
    Q_PROPERTY(QString fa_ussunnah MEMBER m_fa_ussunnah CONSTANT)
    Q_PROPERTY(QString fa_utensil_spoon MEMBER m_fa_utensil_spoon CONSTANT)
    Q_PROPERTY(QString fa_utensils MEMBER m_fa_utensils CONSTANT)
    Q_PROPERTY(QString fa_vaadin MEMBER m_fa_vaadin CONSTANT)
    Q_PROPERTY(QString fa_vector_square MEMBER m_fa_vector_square CONSTANT)
    Q_PROPERTY(QString fa_venus MEMBER m_fa_venus CONSTANT)
    Q_PROPERTY(QString fa_venus_double MEMBER m_fa_venus_double CONSTANT)
    Q_PROPERTY(QString fa_venus_mars MEMBER m_fa_venus_mars CONSTANT)
    Q_PROPERTY(QString fa_viacoin MEMBER m_fa_viacoin CONSTANT)
    Q_PROPERTY(QString fa_viadeo MEMBER m_fa_viadeo CONSTANT)
    Q_PROPERTY(QString fa_viadeo_square MEMBER m_fa_viadeo_square CONSTANT)
    Q_PROPERTY(QString fa_vial MEMBER m_fa_vial CONSTANT)
    Q_PROPERTY(QString fa_vials MEMBER m_fa_vials CONSTANT)
    Q_PROPERTY(QString fa_viber MEMBER m_fa_viber CONSTANT)
    Q_PROPERTY(QString fa_video MEMBER m_fa_video CONSTANT)
    Q_PROPERTY(QString fa_video_slash MEMBER m_fa_video_slash CONSTANT)
    Q_PROPERTY(QString fa_vihara MEMBER m_fa_vihara CONSTANT)
    Q_PROPERTY(QString fa_vimeo MEMBER m_fa_vimeo CONSTANT)
    Q_PROPERTY(QString fa_vimeo_square MEMBER m_fa_vimeo_square CONSTANT)
    Q_PROPERTY(QString fa_vimeo_v MEMBER m_fa_vimeo_v CONSTANT)
    Q_PROPERTY(QString fa_vine MEMBER m_fa_vine CONSTANT)
    Q_PROPERTY(QString fa_vk MEMBER m_fa_vk CONSTANT)
    Q_PROPERTY(QString fa_vnv MEMBER m_fa_vnv CONSTANT)
    Q_PROPERTY(QString fa_voicemail MEMBER m_fa_voicemail CONSTANT)
    Q_PROPERTY(QString fa_volleyball_ball MEMBER m_fa_volleyball_ball CONSTANT)
    Q_PROPERTY(QString fa_volume_down MEMBER m_fa_volume_down CONSTANT)
    Q_PROPERTY(QString fa_volume_mute MEMBER m_fa_volume_mute CONSTANT)
    Q_PROPERTY(QString fa_volume_off MEMBER m_fa_volume_off CONSTANT)
    Q_PROPERTY(QString fa_volume_up MEMBER m_fa_volume_up CONSTANT)
    Q_PROPERTY(QString fa_vote_yea MEMBER m_fa_vote_yea CONSTANT)
    Q_PROPERTY(QString fa_vr_cardboard MEMBER m_fa_vr_cardboard CONSTANT)
    Q_PROPERTY(QString fa_vuejs MEMBER m_fa_vuejs CONSTANT)
    Q_PROPERTY(QString fa_walking MEMBER m_fa_walking CONSTANT)
    Q_PROPERTY(QString fa_wallet MEMBER m_fa_wallet CONSTANT)
    Q_PROPERTY(QString fa_warehouse MEMBER m_fa_warehouse CONSTANT)
    Q_PROPERTY(QString fa_water MEMBER m_fa_water CONSTANT)
    Q_PROPERTY(QString fa_wave_square MEMBER m_fa_wave_square CONSTANT)
    Q_PROPERTY(QString fa_waze MEMBER m_fa_waze CONSTANT)
    Q_PROPERTY(QString fa_weebly MEMBER m_fa_weebly CONSTANT)
    Q_PROPERTY(QString fa_weibo MEMBER m_fa_weibo CONSTANT)
    Q_PROPERTY(QString fa_weight MEMBER m_fa_weight CONSTANT)
    Q_PROPERTY(QString fa_weight_hanging MEMBER m_fa_weight_hanging CONSTANT)
    Q_PROPERTY(QString fa_weixin MEMBER m_fa_weixin CONSTANT)
    Q_PROPERTY(QString fa_whatsapp MEMBER m_fa_whatsapp CONSTANT)
    Q_PROPERTY(QString fa_whatsapp_square MEMBER m_fa_whatsapp_square CONSTANT)
    Q_PROPERTY(QString fa_wheelchair MEMBER m_fa_wheelchair CONSTANT)
    Q_PROPERTY(QString fa_whmcs MEMBER m_fa_whmcs CONSTANT)
    Q_PROPERTY(QString fa_wifi MEMBER m_fa_wifi CONSTANT)
    Q_PROPERTY(QString fa_wikipedia_w MEMBER m_fa_wikipedia_w CONSTANT)
    Q_PROPERTY(QString fa_wind MEMBER m_fa_wind CONSTANT)
    Q_PROPERTY(QString fa_window_close MEMBER m_fa_window_close CONSTANT)
    Q_PROPERTY(QString fa_window_maximize MEMBER m_fa_window_maximize CONSTANT)
    Q_PROPERTY(QString fa_window_minimize MEMBER m_fa_window_minimize CONSTANT)
    Q_PROPERTY(QString fa_window_restore MEMBER m_fa_window_restore CONSTANT)
    Q_PROPERTY(QString fa_windows MEMBER m_fa_windows CONSTANT)
    Q_PROPERTY(QString fa_wine_bottle MEMBER m_fa_wine_bottle CONSTANT)
    Q_PROPERTY(QString fa_wine_glass MEMBER m_fa_wine_glass CONSTANT)
    Q_PROPERTY(QString fa_wine_glass_alt MEMBER m_fa_wine_glass_alt CONSTANT)
    Q_PROPERTY(QString fa_wix MEMBER m_fa_wix CONSTANT)
    Q_PROPERTY(QString fa_wizards_of_the_coast MEMBER m_fa_wizards_of_the_coast CONSTANT)
    Q_PROPERTY(QString fa_wolf_pack_battalion MEMBER m_fa_wolf_pack_battalion CONSTANT)
    Q_PROPERTY(QString fa_won_sign MEMBER m_fa_won_sign CONSTANT)
    Q_PROPERTY(QString fa_wordpress MEMBER m_fa_wordpress CONSTANT)
    Q_PROPERTY(QString fa_wordpress_simple MEMBER m_fa_wordpress_simple CONSTANT)
    Q_PROPERTY(QString fa_wpbeginner MEMBER m_fa_wpbeginner CONSTANT)
    Q_PROPERTY(QString fa_wpexplorer MEMBER m_fa_wpexplorer CONSTANT)
    Q_PROPERTY(QString fa_wpforms MEMBER m_fa_wpforms CONSTANT)
    Q_PROPERTY(QString fa_wpressr MEMBER m_fa_wpressr CONSTANT)
    Q_PROPERTY(QString fa_wrench MEMBER m_fa_wrench CONSTANT)
    Q_PROPERTY(QString fa_x_ray MEMBER m_fa_x_ray CONSTANT)
    Q_PROPERTY(QString fa_xbox MEMBER m_fa_xbox CONSTANT)
    Q_PROPERTY(QString fa_xing MEMBER m_fa_xing CONSTANT)
    Q_PROPERTY(QString fa_xing_square MEMBER m_fa_xing_square CONSTANT)
    Q_PROPERTY(QString fa_y_combinator MEMBER m_fa_y_combinator CONSTANT)
    Q_PROPERTY(QString fa_yahoo MEMBER m_fa_yahoo CONSTANT)
    Q_PROPERTY(QString fa_yammer MEMBER m_fa_yammer CONSTANT)
    Q_PROPERTY(QString fa_yandex MEMBER m_fa_yandex CONSTANT)
    Q_PROPERTY(QString fa_yandex_international MEMBER m_fa_yandex_international CONSTANT)
    Q_PROPERTY(QString fa_yarn MEMBER m_fa_yarn CONSTANT)
    Q_PROPERTY(QString fa_yelp MEMBER m_fa_yelp CONSTANT)
    Q_PROPERTY(QString fa_yen_sign MEMBER m_fa_yen_sign CONSTANT)
    Q_PROPERTY(QString fa_yin_yang MEMBER m_fa_yin_yang CONSTANT)
    Q_PROPERTY(QString fa_yoast MEMBER m_fa_yoast CONSTANT)
    Q_PROPERTY(QString fa_youtube MEMBER m_fa_youtube CONSTANT)
    Q_PROPERTY(QString fa_youtube_square MEMBER m_fa_youtube_square CONSTANT)
    Q_PROPERTY(QString fa_zhihu MEMBER m_fa_zhihu CONSTANT)

public:
    // The icon texts are complete when this returns, but the three family names are still empty.
    // Each gets its value only when registerFont() meets a family of that style, so the object is
    // ready for the screens after the font files have gone through it, not before.
    explicit FontAwesome(QObject* parent = nullptr);

    // Adds one font file to the application font database and remembers the family name
    // of its style; false when the file could not be loaded.
    bool registerFont(const QString& path);

    // Empty until registerFont() has met a regular family. Where the font database reports "Font
    // Awesome 5 Free" for both the solid and the regular file, this returns the same text as
    // solid(), and the family name alone then does not tell the two styles apart.
    QString regular() const { return m_regular; }
    // Empty until registerFont() has met a solid family. In the Free set the solid file is the one
    // with the widest choice of non-brand icons, while the regular file holds only a part of them,
    // so an icon missing in regular is usually found here.
    QString solid() const { return m_solid; }
    // Set before the other two styles are even considered: a family called "Font Awesome 5 Brands
    // Regular" contains both "brands" and "regular", and the order of the tests in registerFont()
    // brings it here and not into regular().
    QString brands() const { return m_brands; }
    // The family to use when no style is asked for. It is the solid one, read from the same member
    // as solid(), so it stays empty when only the regular and brands files were registered, and a
    // change to the solid family shows in both.
    QString family() const { return m_solid; }

private:
    // Each registerFont() call that recognises a style overwrites the name of that style, so with
    // two files of one style the later one wins. A file whose style is not recognised changes none
    // of the three names, even though registerFont() still returns true for it.
    QString m_regular;
    // Behind two properties, solid and family. Clearing or changing it therefore also changes what
    // screens get that never ask for a style by name.
    QString m_solid;
    // The brand marks are in a font file of their own, and the solid and regular files have no
    // glyphs for them. A brand icon text paired with either of the other two families shows no
    // icon.
    QString m_brands;

    // From here on, one member for each icon property above, in the same order, which is
    // alphabetical by name and not by code point. The "fa_" in front also makes names such as
    // 500px, which start with a digit, valid identifiers. A QChar holds a single 16-bit unit, so
    // this form fits code points up to 0xffff; one above that would need a surrogate pair and a
    // string of two units.
    QString m_fa_500px = QString(QChar(0xf26e));
    // In the brands file, although the name reads like a general symbol. The wheelchair of the
    // solid file is a different entry, fa_wheelchair (0xf193).
    QString m_fa_accessible_icon = QString(QChar(0xf368));
    QString m_fa_accusoft = QString(QChar(0xf369));
    QString m_fa_acquisitions_incorporated = QString(QChar(0xf6af));
    QString m_fa_ad = QString(QChar(0xf641));
    // Address book and address card are two code points apart, 0xf2b9 and 0xf2bb. Neighbouring
    // names often have a gap like this between them, so a code point is to be looked up in the
    // font's own list and never counted on from the entry above. Both are also in the regular
    // file, where the same text draws the outlined form.
    QString m_fa_address_book = QString(QChar(0xf2b9));
    QString m_fa_address_card = QString(QChar(0xf2bb));
    QString m_fa_adjust = QString(QChar(0xf042));
    QString m_fa_adn = QString(QChar(0xf170));
    QString m_fa_adobe = QString(QChar(0xf778));
    QString m_fa_adversal = QString(QChar(0xf36a));
    QString m_fa_affiliatetheme = QString(QChar(0xf36b));
    QString m_fa_air_freshener = QString(QChar(0xf5d0));
    QString m_fa_airbnb = QString(QChar(0xf834));
    QString m_fa_algolia = QString(QChar(0xf36c));
    // The four alignment icons run left, center, right, justify from 0xf036 to 0xf039, while the
    // members stand in alphabetical order. Center is therefore 0xf037 although it is listed first.
    QString m_fa_align_center = QString(QChar(0xf037));
    QString m_fa_align_justify = QString(QChar(0xf039));
    QString m_fa_align_left = QString(QChar(0xf036));
    QString m_fa_align_right = QString(QChar(0xf038));
    QString m_fa_alipay = QString(QChar(0xf642));
    QString m_fa_allergies = QString(QChar(0xf461));
    QString m_fa_amazon = QString(QChar(0xf270));
    QString m_fa_amazon_pay = QString(QChar(0xf42c));
    QString m_fa_ambulance = QString(QChar(0xf0f9));
    // The Q_PROPERTY for this member is wrapped onto a second line, so a search that expects
    // MEMBER and CONSTANT on the same line misses it. It is also a separate icon from
    // fa_sign_language (0xf2a7).
    QString m_fa_american_sign_language_interpreting = QString(QChar(0xf2a3));
    QString m_fa_amilia = QString(QChar(0xf36d));
    QString m_fa_anchor = QString(QChar(0xf13d));
    QString m_fa_android = QString(QChar(0xf17b));
    QString m_fa_angellist = QString(QChar(0xf209));
    // The double angles run left, right, up, down from 0xf100 to 0xf103, and the single angles
    // repeat that order from 0xf104 to 0xf107. A single angle is thus its double one plus 4:
    // double down 0xf103, down 0xf107.
    QString m_fa_angle_double_down = QString(QChar(0xf103));
    QString m_fa_angle_double_left = QString(QChar(0xf100));
    QString m_fa_angle_double_right = QString(QChar(0xf101));
    QString m_fa_angle_double_up = QString(QChar(0xf102));
    // Down comes last by code point and first by name. Swapping two of these four values still
    // compiles and still shows an angle, only one pointing the wrong way, so a change here has to
    // be checked on the screen.
    QString m_fa_angle_down = QString(QChar(0xf107));
    QString m_fa_angle_left = QString(QChar(0xf104));
    QString m_fa_angle_right = QString(QChar(0xf105));
    QString m_fa_angle_up = QString(QChar(0xf106));
    QString m_fa_angry = QString(QChar(0xf556));
    QString m_fa_angrycreative = QString(QChar(0xf36e));
    // A brand mark, not a relative of the angle icons above it; it needs the brands family.
    QString m_fa_angular = QString(QChar(0xf420));
    QString m_fa_ankh = QString(QChar(0xf644));
    QString m_fa_app_store = QString(QChar(0xf36f));
    QString m_fa_app_store_ios = QString(QChar(0xf370));
    QString m_fa_apper = QString(QChar(0xf371));
    // This one and fa_apple_alt (0xf5d1) are not two drawings of one thing: this is a brand mark
    // in the brands file, the other a fruit in the solid file. A screen that swaps one for the
    // other has to change the font family with it.
    QString m_fa_apple = QString(QChar(0xf179));
    QString m_fa_apple_alt = QString(QChar(0xf5d1));
    QString m_fa_apple_pay = QString(QChar(0xf415));
    QString m_fa_archive = QString(QChar(0xf187));
    QString m_fa_archway = QString(QChar(0xf557));
    // These four do follow the alphabet: down, left, right, up from 0xf358 to 0xf35b. The plain
    // arrow circles below run left, right, up, down, so the offset of a direction in one set does
    // not carry over to the other. All four are also in the regular file.
    QString m_fa_arrow_alt_circle_down = QString(QChar(0xf358));
    QString m_fa_arrow_alt_circle_left = QString(QChar(0xf359));
    QString m_fa_arrow_alt_circle_right = QString(QChar(0xf35a));
    QString m_fa_arrow_alt_circle_up = QString(QChar(0xf35b));
    // Left, right, up, down from 0xf0a8 to 0xf0ab, which puts down last. Unlike the
    // arrow_alt_circle set, these are in the solid file only.
    QString m_fa_arrow_circle_down = QString(QChar(0xf0ab));
    QString m_fa_arrow_circle_left = QString(QChar(0xf0a8));
    QString m_fa_arrow_circle_right = QString(QChar(0xf0a9));
    QString m_fa_arrow_circle_up = QString(QChar(0xf0aa));
    // The plain arrows keep the same left, right, up, down order, from 0xf060 to 0xf063: left is
    // 0xf060, and down, listed first, is 0xf063.
    QString m_fa_arrow_down = QString(QChar(0xf063));
    QString m_fa_arrow_left = QString(QChar(0xf060));
    QString m_fa_arrow_right = QString(QChar(0xf061));
    QString m_fa_arrow_up = QString(QChar(0xf062));
    // The four-way arrow is far from its two single-axis forms, the horizontal one at 0xf337 and
    // the vertical one at 0xf338.
    QString m_fa_arrows_alt = QString(QChar(0xf0b2));
    QString m_fa_arrows_alt_h = QString(QChar(0xf337));
    QString m_fa_arrows_alt_v = QString(QChar(0xf338));
    QString m_fa_artstation = QString(QChar(0xf77a));
    QString m_fa_assistive_listening_systems = QString(QChar(0xf2a2));
    QString m_fa_asterisk = QString(QChar(0xf069));
    QString m_fa_asymmetrik = QString(QChar(0xf372));
    QString m_fa_at = QString(QChar(0xf1fa));
    QString m_fa_atlas = QString(QChar(0xf558));
    QString m_fa_atlassian = QString(QChar(0xf77b));
    QString m_fa_atom = QString(QChar(0xf5d2));
    QString m_fa_audible = QString(QChar(0xf373));
    QString m_fa_audio_description = QString(QChar(0xf29e));
    QString m_fa_autoprefixer = QString(QChar(0xf41c));
    QString m_fa_avianex = QString(QChar(0xf374));
    QString m_fa_aviato = QString(QChar(0xf421));
    QString m_fa_award = QString(QChar(0xf559));
    QString m_fa_aws = QString(QChar(0xf375));
    QString m_fa_baby = QString(QChar(0xf77c));
    QString m_fa_baby_carriage = QString(QChar(0xf77d));
    QString m_fa_backspace = QString(QChar(0xf55a));
    // The playback icons form one ascending run when they are put in code point order: step
    // backward 0xf048, fast backward 0xf049, backward 0xf04a, play 0xf04b, pause 0xf04c, stop
    // 0xf04d, forward 0xf04e. Fast forward and step forward follow at 0xf050 and 0xf051, with
    // 0xf04f left out. In this table they are spread over the alphabet, so a change to one of them
    // is best checked against the others.
    QString m_fa_backward = QString(QChar(0xf04a));
    QString m_fa_bacon = QString(QChar(0xf7e5));
    // The level scale has an old code point, and the two tipped ones were placed together
    // elsewhere, left 0xf515 and right 0xf516. None of the three can be had from another by a
    // fixed step from the level one.
    QString m_fa_balance_scale = QString(QChar(0xf24e));
    QString m_fa_balance_scale_left = QString(QChar(0xf515));
    QString m_fa_balance_scale_right = QString(QChar(0xf516));
    QString m_fa_ban = QString(QChar(0xf05e));
    QString m_fa_band_aid = QString(QChar(0xf462));
    // A brand mark; the tent for a camp site is fa_campground (0xf6bb) in the solid file.
    QString m_fa_bandcamp = QString(QChar(0xf2d5));
    QString m_fa_barcode = QString(QChar(0xf02a));
    QString m_fa_bars = QString(QChar(0xf0c9));
    QString m_fa_baseball_ball = QString(QChar(0xf433));
    QString m_fa_basketball_ball = QString(QChar(0xf434));
    QString m_fa_bath = QString(QChar(0xf2cd));
    // The battery levels count down as the code point goes up: full 0xf240, three quarters 0xf241,
    // half 0xf242, quarter 0xf243, empty 0xf244. A charge in quarters n from 0 to 4 is thus 0xf244
    // - n, for example 3 quarters gives 0xf241. The member order, empty, full, half, quarter,
    // three quarters, is no scale at all.
    QString m_fa_battery_empty = QString(QChar(0xf244));
    QString m_fa_battery_full = QString(QChar(0xf240));
    QString m_fa_battery_half = QString(QChar(0xf242));
    QString m_fa_battery_quarter = QString(QChar(0xf243));
    QString m_fa_battery_three_quarters = QString(QChar(0xf241));
    QString m_fa_battle_net = QString(QChar(0xf835));
    QString m_fa_bed = QString(QChar(0xf236));
    QString m_fa_beer = QString(QChar(0xf0fc));
    // For this brand the square form is the plain one plus 1. That is no rule for the others:
    // dribbble has 0xf17d and 0xf397, and for git the square (0xf1d2) comes before the plain form
    // (0xf1d3).
    QString m_fa_behance = QString(QChar(0xf1b4));
    QString m_fa_behance_square = QString(QChar(0xf1b5));
    // The struck-out bell is not next to the bell but at 0xf1f6. Both are in the solid and the
    // regular file, so a toggle between them keeps its look in either family.
    QString m_fa_bell = QString(QChar(0xf0f3));
    QString m_fa_bell_slash = QString(QChar(0xf1f6));
    QString m_fa_bezier_curve = QString(QChar(0xf55b));
    QString m_fa_bible = QString(QChar(0xf647));
    QString m_fa_bicycle = QString(QChar(0xf206));
    QString m_fa_biking = QString(QChar(0xf84a));
    QString m_fa_bimobject = QString(QChar(0xf378));
    QString m_fa_binoculars = QString(QChar(0xf1e5));
    QString m_fa_biohazard = QString(QChar(0xf780));
    QString m_fa_birthday_cake = QString(QChar(0xf1fd));
    QString m_fa_bitbucket = QString(QChar(0xf171));
    // There are two entries for this currency, this one (0xf379) and fa_btc (0xf15a). They are
    // different glyphs, and both are in the brands file.
    QString m_fa_bitcoin = QString(QChar(0xf379));
    QString m_fa_bity = QString(QChar(0xf37a));
    // A brand mark. The person wearing a tie is fa_user_tie (0xf508) in the solid file.
    QString m_fa_black_tie = QString(QChar(0xf27e));
    QString m_fa_blackberry = QString(QChar(0xf37b));
    QString m_fa_blender = QString(QChar(0xf517));
    QString m_fa_blender_phone = QString(QChar(0xf6b6));
    QString m_fa_blind = QString(QChar(0xf29d));
    QString m_fa_blog = QString(QChar(0xf781));
    QString m_fa_blogger = QString(QChar(0xf37c));
    QString m_fa_blogger_b = QString(QChar(0xf37d));
    // Both bluetooth forms are in the brands file, although they are often placed beside plain
    // status icons such as fa_wifi, which is a solid one. A status row that mixes them needs two
    // font families.
    QString m_fa_bluetooth = QString(QChar(0xf293));
    QString m_fa_bluetooth_b = QString(QChar(0xf294));
    // The text editing icons stand together by code point: font 0xf031, bold 0xf032, italic
    // 0xf033, text height 0xf034, text width 0xf035, then the alignments up to 0xf039. Underline
    // (0xf0cd) and strikethrough (0xf0cc) are not part of that run.
    QString m_fa_bold = QString(QChar(0xf032));
    QString m_fa_bolt = QString(QChar(0xf0e7));
    QString m_fa_bomb = QString(QChar(0xf1e2));
    QString m_fa_bone = QString(QChar(0xf5d7));
    QString m_fa_bong = QString(QChar(0xf55c));
    // Book, bookmark, print and camera follow each other from 0xf02d to 0xf030. Since they are so
    // close, a mistyped last digit gives another valid icon and no empty box, which is easy to
    // overlook.
    QString m_fa_book = QString(QChar(0xf02d));
    QString m_fa_book_dead = QString(QChar(0xf6b7));
    QString m_fa_book_medical = QString(QChar(0xf7e6));
    QString m_fa_book_open = QString(QChar(0xf518));
    QString m_fa_book_reader = QString(QChar(0xf5da));
    // Also in the regular file: the solid family draws it filled and the regular one outlined, so
    // a set or unset mark can keep this text and switch only the family.
    QString m_fa_bookmark = QString(QChar(0xf02e));
    QString m_fa_bootstrap = QString(QChar(0xf836));
    // The three border icons have gaps between them: all 0xf84c, none 0xf850, style 0xf853.
    QString m_fa_border_all = QString(QChar(0xf84c));
    QString m_fa_border_none = QString(QChar(0xf850));
    QString m_fa_border_style = QString(QChar(0xf853));
    QString m_fa_bowling_ball = QString(QChar(0xf436));
    // A closed box. The open one is at 0xf49e, far from it, while the stack of boxes is only two
    // further on, at 0xf468.
    QString m_fa_box = QString(QChar(0xf466));
    QString m_fa_box_open = QString(QChar(0xf49e));
    QString m_fa_boxes = QString(QChar(0xf468));
    QString m_fa_braille = QString(QChar(0xf2a1));
    QString m_fa_brain = QString(QChar(0xf5dc));
    QString m_fa_bread_slice = QString(QChar(0xf7ec));
    QString m_fa_briefcase = QString(QChar(0xf0b1));
    QString m_fa_briefcase_medical = QString(QChar(0xf469));
    QString m_fa_broadcast_tower = QString(QChar(0xf519));
    QString m_fa_broom = QString(QChar(0xf51a));
    QString m_fa_brush = QString(QChar(0xf55d));
    // The last of a run of currency signs that begins at 0xf153: euro, pound, dollar, rupee, yen,
    // ruble, won and then this one at 0xf15a. It is the odd one out, as it is in the brands file
    // while the other seven are in the solid file, so a list of currencies cannot use one family
    // for all eight.
    QString m_fa_btc = QString(QChar(0xf15a));
    // A brand mark despite the everyday word; it needs the brands family.
    QString m_fa_buffer = QString(QChar(0xf837));
    QString m_fa_bug = QString(QChar(0xf188));
    QString m_fa_building = QString(QChar(0xf1ad));
    QString m_fa_bullhorn = QString(QChar(0xf0a1));
    QString m_fa_bullseye = QString(QChar(0xf140));
    QString m_fa_burn = QString(QChar(0xf46a));
    QString m_fa_buromobelexperte = QString(QChar(0xf37f));
    // The bus from the front has an older form here and a newer one in fa_bus_alt (0xf55e). An
    // "_alt" in a name stands for another drawing with its own code point, not for a style that
    // the font family would select.
    QString m_fa_bus = QString(QChar(0xf207));
    QString m_fa_bus_alt = QString(QChar(0xf55e));
    QString m_fa_business_time = QString(QChar(0xf64a));
    QString m_fa_buy_n_large = QString(QChar(0xf8a6));
    QString m_fa_buysellads = QString(QChar(0xf20d));
    QString m_fa_calculator = QString(QChar(0xf1ec));
    // The empty calendar is 0xf133 and the one with a grid, fa_calendar_alt, is 0xf073, so here
    // the "_alt" form has the lower code point. Both are in the solid and the regular file.
    QString m_fa_calendar = QString(QChar(0xf133));
    QString m_fa_calendar_alt = QString(QChar(0xf073));
    // The calendars with a sign run plus 0xf271, minus 0xf272, times 0xf273, check 0xf274, and all
    // four are also in the regular file. The day and week ones (0xf783 and 0xf784) are solid only
    // in the Free set, so a row that mixes them with these has to use the solid family.
    QString m_fa_calendar_check = QString(QChar(0xf274));
    QString m_fa_calendar_day = QString(QChar(0xf783));
    QString m_fa_calendar_minus = QString(QChar(0xf272));
    QString m_fa_calendar_plus = QString(QChar(0xf271));
    QString m_fa_calendar_times = QString(QChar(0xf273));
    QString m_fa_calendar_week = QString(QChar(0xf784));
    // Next to the printer at 0xf02f, while the old-fashioned camera is at 0xf083. Both are in the
    // solid file only.
    QString m_fa_camera = QString(QChar(0xf030));
    QString m_fa_camera_retro = QString(QChar(0xf083));
    QString m_fa_campground = QString(QChar(0xf6bb));
    QString m_fa_canadian_maple_leaf = QString(QChar(0xf785));
    QString m_fa_candy_cane = QString(QChar(0xf786));
    QString m_fa_cannabis = QString(QChar(0xf55f));
    QString m_fa_capsules = QString(QChar(0xf46b));
    // The car is followed by the taxi at 0xf1ba. The other cars are in a later block with gaps:
    // alt 0xf5de, battery 0xf5df, crash 0xf5e1, side 0xf5e4.
    QString m_fa_car = QString(QChar(0xf1b9));
    QString m_fa_car_alt = QString(QChar(0xf5de));
    QString m_fa_car_battery = QString(QChar(0xf5df));
    QString m_fa_car_crash = QString(QChar(0xf5e1));
    QString m_fa_car_side = QString(QChar(0xf5e4));
    // The carets have an order of their own: down 0xf0d7, up 0xf0d8, left 0xf0d9, right 0xf0da.
    // The arrows, angles and chevron circles go left, right, up, down instead, so code that
    // computes an arrow from a direction cannot be reused for the carets.
    QString m_fa_caret_down = QString(QChar(0xf0d7));
    QString m_fa_caret_left = QString(QChar(0xf0d9));
    QString m_fa_caret_right = QString(QChar(0xf0da));
    // Three of the squares are in a row, down 0xf150, up 0xf151, right 0xf152, but left is apart
    // at 0xf191. The value 0xf153 that would continue the row is the euro sign.
    QString m_fa_caret_square_down = QString(QChar(0xf150));
    QString m_fa_caret_square_left = QString(QChar(0xf191));
    QString m_fa_caret_square_right = QString(QChar(0xf152));
    QString m_fa_caret_square_up = QString(QChar(0xf151));
    QString m_fa_caret_up = QString(QChar(0xf0d8));
    QString m_fa_carrot = QString(QChar(0xf787));
    // This and fa_cart_plus (0xf217) are neighbours, but the plain cart is called fa_shopping_cart
    // and is at 0xf07a. It is listed under "s", not here.
    QString m_fa_cart_arrow_down = QString(QChar(0xf218));
    QString m_fa_cart_plus = QString(QChar(0xf217));
    QString m_fa_cash_register = QString(QChar(0xf788));
    QString m_fa_cat = QString(QChar(0xf6be));
    // The entries that start with "cc_" are all card and payment marks in the brands file. The
    // neutral card, for a screen that names no provider, is fa_credit_card (0xf09d), and that one
    // is in the solid and regular files.
    QString m_fa_cc_amazon_pay = QString(QChar(0xf42d));
    QString m_fa_cc_amex = QString(QChar(0xf1f3));
    QString m_fa_cc_apple_pay = QString(QChar(0xf416));
    QString m_fa_cc_diners_club = QString(QChar(0xf24c));
    QString m_fa_cc_discover = QString(QChar(0xf1f2));
    QString m_fa_cc_jcb = QString(QChar(0xf24b));
    QString m_fa_cc_mastercard = QString(QChar(0xf1f1));
    QString m_fa_cc_paypal = QString(QChar(0xf1f4));
    QString m_fa_cc_stripe = QString(QChar(0xf1f5));
    QString m_fa_cc_visa = QString(QChar(0xf1f0));
    QString m_fa_centercode = QString(QChar(0xf380));
    QString m_fa_centos = QString(QChar(0xf789));
    QString m_fa_certificate = QString(QChar(0xf0a3));
    QString m_fa_chair = QString(QChar(0xf6c0));
    QString m_fa_chalkboard = QString(QChar(0xf51b));
    QString m_fa_chalkboard_teacher = QString(QChar(0xf51c));
    QString m_fa_charging_station = QString(QChar(0xf5e7));
    QString m_fa_chart_area = QString(QChar(0xf1fe));
    QString m_fa_chart_bar = QString(QChar(0xf080));
    QString m_fa_chart_line = QString(QChar(0xf201));
    QString m_fa_chart_pie = QString(QChar(0xf200));
    // The bare check mark, directly followed by the bare cross fa_times at 0xf00d. One digit
    // separates yes from no here, so a typing slip turns the meaning round without any error.
    QString m_fa_check = QString(QChar(0xf00c));
    // One of a run of round signs: plus 0xf055, minus 0xf056, times 0xf057, check 0xf058, question
    // 0xf059, info 0xf05a. The round exclamation mark is not in it but at 0xf06a. In the regular
    // file only times, check and question are there, so the solid family is the one that serves
    // the whole set.
    QString m_fa_check_circle = QString(QChar(0xf058));
    QString m_fa_check_double = QString(QChar(0xf560));
    // The ticked box. Its empty counterpart is fa_square (0xf0c8), and both are in the regular
    // file too, so a check box can be drawn with these two texts in a single family.
    QString m_fa_check_square = QString(QChar(0xf14a));
    QString m_fa_cheese = QString(QChar(0xf7ef));
    // The pieces are in alphabetical order but with gaps: the set itself 0xf439, bishop 0xf43a,
    // board 0xf43c, king 0xf43f, knight 0xf441, pawn 0xf443, queen 0xf445, rook 0xf447. From the
    // king on the step is 2.
    QString m_fa_chess = QString(QChar(0xf439));
    QString m_fa_chess_bishop = QString(QChar(0xf43a));
    QString m_fa_chess_board = QString(QChar(0xf43c));
    QString m_fa_chess_king = QString(QChar(0xf43f));
    QString m_fa_chess_knight = QString(QChar(0xf441));
    QString m_fa_chess_pawn = QString(QChar(0xf443));
    QString m_fa_chess_queen = QString(QChar(0xf445));
    QString m_fa_chess_rook = QString(QChar(0xf447));
    // Left, right, up, down from 0xf137 to 0xf13a. The bare chevrons below do not share this
    // layout.
    QString m_fa_chevron_circle_down = QString(QChar(0xf13a));
    QString m_fa_chevron_circle_left = QString(QChar(0xf137));
    QString m_fa_chevron_circle_right = QString(QChar(0xf138));
    QString m_fa_chevron_circle_up = QString(QChar(0xf139));
    // The bare chevrons are two pairs: left 0xf053 and right 0xf054, then up 0xf077 and down
    // 0xf078. A vertical one cannot be counted on from the horizontal ones, as 0xf055 is already
    // the plus circle.
    QString m_fa_chevron_down = QString(QChar(0xf078));
    QString m_fa_chevron_left = QString(QChar(0xf053));
    QString m_fa_chevron_right = QString(QChar(0xf054));
    QString m_fa_chevron_up = QString(QChar(0xf077));
    QString m_fa_child = QString(QChar(0xf1ae));
    QString m_fa_chrome = QString(QChar(0xf268));
    QString m_fa_chromecast = QString(QChar(0xf838));
    QString m_fa_church = QString(QChar(0xf51d));
    // In the solid family a filled disc, in the regular one a ring, from the same text. Together
    // with fa_dot_circle (0xf192), which is also in both files, it makes a radio button: ring for
    // off, dotted circle for on, both in the regular family.
    QString m_fa_circle = QString(QChar(0xf111));
    // An open ring, a common choice for a turning busy sign besides fa_spinner (0xf110). It is in
    // the solid file only, so it shows nothing in the regular family where fa_circle does.
    QString m_fa_circle_notch = QString(QChar(0xf1ce));
    QString m_fa_city = QString(QChar(0xf64f));
    QString m_fa_clinic_medical = QString(QChar(0xf7f2));
    // Only the empty clipboard is also in the regular file. The ones with a check (0xf46c) and a
    // list (0xf46d) are solid only.
    QString m_fa_clipboard = QString(QChar(0xf328));
    QString m_fa_clipboard_check = QString(QChar(0xf46c));
    QString m_fa_clipboard_list = QString(QChar(0xf46d));
    QString m_fa_clock = QString(QChar(0xf017));
    QString m_fa_clone = QString(QChar(0xf24d));
    QString m_fa_closed_captioning = QString(QChar(0xf20a));
    QString m_fa_cloud = QString(QChar(0xf0c2));
    // Download (0xf381) and upload (0xf382) are neighbours in the solid file, but the next three
    // code points, 0xf383 to 0xf385, are brand marks. The run of cloud names below is therefore
    // split between two font files.
    QString m_fa_cloud_download_alt = QString(QChar(0xf381));
    QString m_fa_cloud_meatball = QString(QChar(0xf73b));
    // The weather clouds come from two blocks. Moon (0xf6c3) and sun (0xf6c4) stand together,
    // while the wet ones start at 0xf73b with the meatball, then moon with rain 0xf73c, rain
    // 0xf73d, heavy showers 0xf740 and sun with rain 0xf743.
    QString m_fa_cloud_moon = QString(QChar(0xf6c3));
    QString m_fa_cloud_moon_rain = QString(QChar(0xf73c));
    QString m_fa_cloud_rain = QString(QChar(0xf73d));
    QString m_fa_cloud_showers_heavy = QString(QChar(0xf740));
    QString m_fa_cloud_sun = QString(QChar(0xf6c4));
    QString m_fa_cloud_sun_rain = QString(QChar(0xf743));
    QString m_fa_cloud_upload_alt = QString(QChar(0xf382));
    // This and the next two, cloudsmith and cloudversify, are brand marks, not weather or storage
    // signs, and need the brands family.
    QString m_fa_cloudscale = QString(QChar(0xf383));
    QString m_fa_cloudsmith = QString(QChar(0xf384));
    QString m_fa_cloudversify = QString(QChar(0xf385));
    QString m_fa_cocktail = QString(QChar(0xf561));
    QString m_fa_code = QString(QChar(0xf121));
    QString m_fa_code_branch = QString(QChar(0xf126));
    QString m_fa_codepen = QString(QChar(0xf1cb));
    QString m_fa_codiepie = QString(QChar(0xf284));
    QString m_fa_coffee = QString(QChar(0xf0f4));
    // One wheel here, several in fa_cogs (0xf085). This is the usual settings sign; it is in the
    // solid file only.
    QString m_fa_cog = QString(QChar(0xf013));
    QString m_fa_cogs = QString(QChar(0xf085));
    QString m_fa_coins = QString(QChar(0xf51e));
    QString m_fa_columns = QString(QChar(0xf0db));
    // The round speech bubble; fa_comment_alt (0xf27a) is the square one and fa_comment_dots
    // (0xf4ad) the one with dots. These three and fa_comments (0xf086) are also in the regular
    // file, but the struck-out bubble, the medical and the dollar ones are not.
    QString m_fa_comment = QString(QChar(0xf075));
    QString m_fa_comment_alt = QString(QChar(0xf27a));
    QString m_fa_comment_dollar = QString(QChar(0xf651));
    QString m_fa_comment_dots = QString(QChar(0xf4ad));
    QString m_fa_comment_medical = QString(QChar(0xf7f5));
    QString m_fa_comment_slash = QString(QChar(0xf4b3));
    QString m_fa_comments = QString(QChar(0xf086));
    QString m_fa_comments_dollar = QString(QChar(0xf653));
    QString m_fa_compact_disc = QString(QChar(0xf51f));
    QString m_fa_compass = QString(QChar(0xf14e));
    // Directly after its opposite fa_expand (0xf065), so a full screen toggle switches between
    // neighbours. The versions with arrows are far apart, compress 0xf78c and expand 0xf31e, and
    // do not toggle by a step of one.
    QString m_fa_compress = QString(QChar(0xf066));
    QString m_fa_compress_arrows_alt = QString(QChar(0xf78c));
    QString m_fa_concierge_bell = QString(QChar(0xf562));
    QString m_fa_confluence = QString(QChar(0xf78d));
    QString m_fa_connectdevelop = QString(QChar(0xf20e));
    QString m_fa_contao = QString(QChar(0xf26d));
    QString m_fa_cookie = QString(QChar(0xf563));
    QString m_fa_cookie_bite = QString(QChar(0xf564));
    // Cut 0xf0c4, copy 0xf0c5, paperclip 0xf0c6 and save 0xf0c7 are in a row; paste is at 0xf0ea.
    // Copy and save are also in the regular file, cut and paste are not, so an edit menu with all
    // of them needs the solid family.
    QString m_fa_copy = QString(QChar(0xf0c5));
    QString m_fa_copyright = QString(QChar(0xf1f9));
    QString m_fa_cotton_bureau = QString(QChar(0xf89e));
    QString m_fa_couch = QString(QChar(0xf4b8));
    QString m_fa_cpanel = QString(QChar(0xf388));
    // The mark of the whole licence family. Its thirteen parts below follow in one unbroken
    // alphabetical run from 0xf4e7 (by) to 0xf4f3 (zero). All of them, this one included, are in
    // the brands file.
    QString m_fa_creative_commons = QString(QChar(0xf25e));
    QString m_fa_creative_commons_by = QString(QChar(0xf4e7));
    QString m_fa_creative_commons_nc = QString(QChar(0xf4e8));
    QString m_fa_creative_commons_nc_eu = QString(QChar(0xf4e9));
    QString m_fa_creative_commons_nc_jp = QString(QChar(0xf4ea));
    QString m_fa_creative_commons_nd = QString(QChar(0xf4eb));
    QString m_fa_creative_commons_pd = QString(QChar(0xf4ec));
    QString m_fa_creative_commons_pd_alt = QString(QChar(0xf4ed));
    QString m_fa_creative_commons_remix = QString(QChar(0xf4ee));
    QString m_fa_creative_commons_sa = QString(QChar(0xf4ef));
    QString m_fa_creative_commons_sampling = QString(QChar(0xf4f0));
    QString m_fa_creative_commons_sampling_plus = QString(QChar(0xf4f1));
    QString m_fa_creative_commons_share = QString(QChar(0xf4f2));
    QString m_fa_creative_commons_zero = QString(QChar(0xf4f3));
    QString m_fa_credit_card = QString(QChar(0xf09d));
    QString m_fa_critical_role = QString(QChar(0xf6c9));
    // The newer drawing fa_crop_alt is at 0xf565. Both are solid only.
    QString m_fa_crop = QString(QChar(0xf125));
    QString m_fa_crop_alt = QString(QChar(0xf565));
    QString m_fa_cross = QString(QChar(0xf654));
    QString m_fa_crosshairs = QString(QChar(0xf05b));
    QString m_fa_crow = QString(QChar(0xf520));
    QString m_fa_crown = QString(QChar(0xf521));
    QString m_fa_crutch = QString(QChar(0xf7f7));
    QString m_fa_css3 = QString(QChar(0xf13c));
    QString m_fa_css3_alt = QString(QChar(0xf38b));
    // One cube, followed at 0xf1b3 by the stack of cubes. The similarly named fa_dashcube is a
    // brand mark and needs another family.
    QString m_fa_cube = QString(QChar(0xf1b2));
    QString m_fa_cubes = QString(QChar(0xf1b3));
    QString m_fa_cut = QString(QChar(0xf0c4));
    QString m_fa_cuttlefish = QString(QChar(0xf38c));
    QString m_fa_d_and_d = QString(QChar(0xf38d));
    QString m_fa_d_and_d_beyond = QString(QChar(0xf6ca));
    QString m_fa_dashcube = QString(QChar(0xf210));
    QString m_fa_database = QString(QChar(0xf1c0));
    QString m_fa_deaf = QString(QChar(0xf2a4));
    QString m_fa_delicious = QString(QChar(0xf1a5));
    QString m_fa_democrat = QString(QChar(0xf747));
    // A brand mark. The animal is fa_dog (0xf6d3) in the solid file.
    QString m_fa_deploydog = QString(QChar(0xf38e));
    QString m_fa_deskpro = QString(QChar(0xf38f));
    // The devices go from large to small: desktop 0xf108, laptop 0xf109, tablet 0xf10a, mobile
    // 0xf10b. The "_alt" tablet (0xf3fa) and mobile (0xf3cd) are elsewhere and not in the same
    // order.
    QString m_fa_desktop = QString(QChar(0xf108));
    QString m_fa_dev = QString(QChar(0xf6cc));
    QString m_fa_deviantart = QString(QChar(0xf1bd));
    QString m_fa_dharmachakra = QString(QChar(0xf655));
    QString m_fa_dhl = QString(QChar(0xf790));
    QString m_fa_diagnoses = QString(QChar(0xf470));
    QString m_fa_diaspora = QString(QChar(0xf791));
    // A pair of dice. The single faces follow it in alphabetical order, not by value: five 0xf523,
    // four 0xf524, one 0xf525, six 0xf526, three 0xf527, two 0xf528. Adding the number thrown to
    // this value gives a wrong face: 0xf522 + 1 shows a five. A throw has to be mapped to its
    // member by name.
    QString m_fa_dice = QString(QChar(0xf522));
    // The twenty-sided die, and at 0xf6d1 the six-sided one seen as a solid. The six in fa_dice_d6
    // counts sides, whereas fa_dice_six shows a face with six pips.
    QString m_fa_dice_d20 = QString(QChar(0xf6cf));
    QString m_fa_dice_d6 = QString(QChar(0xf6d1));
    QString m_fa_dice_five = QString(QChar(0xf523));
    QString m_fa_dice_four = QString(QChar(0xf524));
    QString m_fa_dice_one = QString(QChar(0xf525));
    QString m_fa_dice_six = QString(QChar(0xf526));
    QString m_fa_dice_three = QString(QChar(0xf527));
    QString m_fa_dice_two = QString(QChar(0xf528));
    QString m_fa_digg = QString(QChar(0xf1a6));
    QString m_fa_digital_ocean = QString(QChar(0xf391));
    QString m_fa_digital_tachograph = QString(QChar(0xf566));
    QString m_fa_directions = QString(QChar(0xf5eb));
    QString m_fa_discord = QString(QChar(0xf392));
    QString m_fa_discourse = QString(QChar(0xf393));
    QString m_fa_divide = QString(QChar(0xf529));
    QString m_fa_dizzy = QString(QChar(0xf567));
    QString m_fa_dna = QString(QChar(0xf471));
    QString m_fa_dochub = QString(QChar(0xf394));
    QString m_fa_docker = QString(QChar(0xf395));
    QString m_fa_dog = QString(QChar(0xf6d3));
    // The bare currency sign. Other entries with a dollar in their name, such as
    // fa_file_invoice_dollar and fa_search_dollar, are whole icons of their own and not built from
    // this one.
    QString m_fa_dollar_sign = QString(QChar(0xf155));
    QString m_fa_dolly = QString(QChar(0xf472));
    QString m_fa_dolly_flatbed = QString(QChar(0xf474));
    QString m_fa_donate = QString(QChar(0xf4b9));
    // Closed 0xf52a and open 0xf52b are neighbours, so the state can be had by adding 1. This is
    // not so for the padlock, where fa_lock is 0xf023 and fa_lock_open 0xf3c1.
    QString m_fa_door_closed = QString(QChar(0xf52a));
    QString m_fa_door_open = QString(QChar(0xf52b));
    QString m_fa_dot_circle = QString(QChar(0xf192));
    QString m_fa_dove = QString(QChar(0xf4ba));
    // The counterpart fa_upload is not next to it but at 0xf093. Both are in the solid file only.
    QString m_fa_download = QString(QChar(0xf019));
    QString m_fa_draft2digital = QString(QChar(0xf396));
    QString m_fa_drafting_compass = QString(QChar(0xf568));
    QString m_fa_dragon = QString(QChar(0xf6d5));
    QString m_fa_draw_polygon = QString(QChar(0xf5ee));
    QString m_fa_dribbble = QString(QChar(0xf17d));
    QString m_fa_dribbble_square = QString(QChar(0xf397));
    QString m_fa_dropbox = QString(QChar(0xf16b));
    QString m_fa_drum = QString(QChar(0xf569));
    QString m_fa_drum_steelpan = QString(QChar(0xf56a));
    QString m_fa_drumstick_bite = QString(QChar(0xf6d7));
    QString m_fa_drupal = QString(QChar(0xf1a9));
    QString m_fa_dumbbell = QString(QChar(0xf44b));
    QString m_fa_dumpster = QString(QChar(0xf793));
    QString m_fa_dumpster_fire = QString(QChar(0xf794));
    QString m_fa_dungeon = QString(QChar(0xf6d9));
    QString m_fa_dyalog = QString(QChar(0xf399));
    QString m_fa_earlybirds = QString(QChar(0xf39a));
    QString m_fa_ebay = QString(QChar(0xf4f4));
    // A brand mark, not a border or rim; it needs the brands family. The border icons are
    // fa_border_all, fa_border_none and fa_border_style.
    QString m_fa_edge = QString(QChar(0xf282));
    // A pencil on a sheet, also in the regular file. The bare pens and pencils, listed under "p",
    // are solid only in the Free set.
    QString m_fa_edit = QString(QChar(0xf044));
    QString m_fa_egg = QString(QChar(0xf7fb));
    QString m_fa_eject = QString(QChar(0xf052));
    QString m_fa_elementor = QString(QChar(0xf430));
    // Horizontal dots at 0xf141 and vertical ones at 0xf142; the letter at the end of the name
    // gives the direction. The same ending is used in fa_arrows_alt_h and fa_arrows_alt_v.
    QString m_fa_ellipsis_h = QString(QChar(0xf141));
    QString m_fa_ellipsis_v = QString(QChar(0xf142));
    QString m_fa_ello = QString(QChar(0xf5f1));
    QString m_fa_ember = QString(QChar(0xf423));
    QString m_fa_empire = QString(QChar(0xf1d1));
    // Closed here, open at 0xf2b6; these two are also in the regular file, so read and unread mail
    // can share a family. The open one with text (0xf658) and the square (0xf199) are solid only.
    QString m_fa_envelope = QString(QChar(0xf0e0));
    QString m_fa_envelope_open = QString(QChar(0xf2b6));
    QString m_fa_envelope_open_text = QString(QChar(0xf658));
    QString m_fa_envelope_square = QString(QChar(0xf199));
    QString m_fa_envira = QString(QChar(0xf299));
    // The comparison signs are spread out: equals 0xf52c, greater than 0xf531 and greater or equal
    // 0xf532, less than 0xf536 and less or equal 0xf537, not equal 0xf53e. In both pairs the "or
    // equal" form is the strict one plus 1.
    QString m_fa_equals = QString(QChar(0xf52c));
    QString m_fa_eraser = QString(QChar(0xf12d));
    QString m_fa_erlang = QString(QChar(0xf39d));
    QString m_fa_ethereum = QString(QChar(0xf42e));
    QString m_fa_ethernet = QString(QChar(0xf796));
    QString m_fa_etsy = QString(QChar(0xf2d7));
    QString m_fa_euro_sign = QString(QChar(0xf153));
    QString m_fa_evernote = QString(QChar(0xf839));
    QString m_fa_exchange_alt = QString(QChar(0xf362));
    // The bare signs are in the order question 0xf128, info 0xf129, exclamation 0xf12a. Their
    // circled forms do not follow that order, as the circled exclamation mark is at 0xf06a, away
    // from the other two.
    QString m_fa_exclamation = QString(QChar(0xf12a));
    QString m_fa_exclamation_circle = QString(QChar(0xf06a));
    // The usual warning sign, in the solid file only. It has no outlined form in the Free set, so
    // a warning in a screen set in the regular family has to switch to solid for this item.
    QString m_fa_exclamation_triangle = QString(QChar(0xf071));
    QString m_fa_expand = QString(QChar(0xf065));
    QString m_fa_expand_arrows_alt = QString(QChar(0xf31e));
    QString m_fa_expeditedssl = QString(QChar(0xf23e));
    // The arrow leaving a box; the variant in a filled square is at 0xf360, three further on.
    QString m_fa_external_link_alt = QString(QChar(0xf35d));
    QString m_fa_external_link_square_alt = QString(QChar(0xf360));
    // Shown and hidden are two apart, 0xf06e and 0xf070, as 0xf06f is left out. Adding 1 for the
    // struck-out eye misses it. Both are in the solid and regular files, which suits a password
    // field's toggle.
    QString m_fa_eye = QString(QChar(0xf06e));
    QString m_fa_eye_dropper = QString(QChar(0xf1fb));
    QString m_fa_eye_slash = QString(QChar(0xf070));
    // The code points around here mix font files. Twitter 0xf099, this one 0xf09a and github
    // 0xf09b are brand marks, but the phone square before them (0xf098) and the open padlock after
    // them (0xf09c) are solid icons. The code point therefore says nothing about the family to
    // use.
    QString m_fa_facebook = QString(QChar(0xf09a));
    QString m_fa_facebook_f = QString(QChar(0xf39e));
    QString m_fa_facebook_messenger = QString(QChar(0xf39f));
    QString m_fa_facebook_square = QString(QChar(0xf082));
    QString m_fa_fan = QString(QChar(0xf863));
    QString m_fa_fantasy_flight_games = QString(QChar(0xf6dc));
    // One step further back than fa_backward (0xf04a) and one short of fa_step_backward (0xf048).
    // The names are close, but fast backward winds and step backward goes to the previous item.
    QString m_fa_fast_backward = QString(QChar(0xf049));
    // Comes after the gap at 0xf04f, so it is fa_forward (0xf04e) plus 2, while on the other side
    // fast backward is fa_backward minus 1. The two halves of the playback run are not mirror
    // images in their numbers.
    QString m_fa_fast_forward = QString(QChar(0xf050));
    QString m_fa_fax = QString(QChar(0xf1ac));
    QString m_fa_feather = QString(QChar(0xf52d));
    QString m_fa_feather_alt = QString(QChar(0xf56b));
    QString m_fa_fedex = QString(QChar(0xf797));
    QString m_fa_fedora = QString(QChar(0xf798));
    // Directly before fa_male at 0xf183. These are standing figures; the gender signs are separate
    // entries, fa_venus (0xf221) and fa_mars (0xf222).
    QString m_fa_female = QString(QChar(0xf182));
    QString m_fa_fighter_jet = QString(QChar(0xf0fb));
    QString m_fa_figma = QString(QChar(0xf799));
    // An empty sheet, and fa_file_alt (0xf15c) the one with lines of text. Both are also in the
    // regular file.
    QString m_fa_file = QString(QChar(0xf15b));
    QString m_fa_file_alt = QString(QChar(0xf15c));
    // The file types are in a row of their own that is not alphabetical: pdf 0xf1c1, word 0xf1c2,
    // excel 0xf1c3, powerpoint 0xf1c4, image 0xf1c5, archive 0xf1c6, audio 0xf1c7, video 0xf1c8,
    // code 0xf1c9. All nine are also in the regular file, so a file list can use either family for
    // them.
    QString m_fa_file_archive = QString(QChar(0xf1c6));
    QString m_fa_file_audio = QString(QChar(0xf1c7));
    QString m_fa_file_code = QString(QChar(0xf1c9));
    // Starts a second run of sheets, this one alphabetical: contract 0xf56c, download 0xf56d,
    // export 0xf56e, import 0xf56f, invoice 0xf570, invoice with dollar 0xf571, prescription
    // 0xf572, signature 0xf573, upload 0xf574. They are solid only, unlike the file types next to
    // them in this list.
    QString m_fa_file_contract = QString(QChar(0xf56c));
    // In neither run of file icons but on its own at 0xf6dd, and solid only. A file list in the
    // regular family that handles pdf and excel this way shows no icon for csv.
    QString m_fa_file_csv = QString(QChar(0xf6dd));
    QString m_fa_file_download = QString(QChar(0xf56d));
    QString m_fa_file_excel = QString(QChar(0xf1c3));
    // Export and import are neighbours, 0xf56e and 0xf56f, and look much alike. The arrow of this
    // one points out of the sheet, that of fa_file_import into it.
    QString m_fa_file_export = QString(QChar(0xf56e));
    QString m_fa_file_image = QString(QChar(0xf1c5));
    QString m_fa_file_import = QString(QChar(0xf56f));
    QString m_fa_file_invoice = QString(QChar(0xf570));
    QString m_fa_file_invoice_dollar = QString(QChar(0xf571));
    QString m_fa_file_medical = QString(QChar(0xf477));
    QString m_fa_file_medical_alt = QString(QChar(0xf478));
    QString m_fa_file_pdf = QString(QChar(0xf1c1));
    QString m_fa_file_powerpoint = QString(QChar(0xf1c4));
    QString m_fa_file_prescription = QString(QChar(0xf572));
    QString m_fa_file_signature = QString(QChar(0xf573));
    QString m_fa_file_upload = QString(QChar(0xf574));
    QString m_fa_file_video = QString(QChar(0xf1c8));
    QString m_fa_file_word = QString(QChar(0xf1c2));
    // The start of a long stretch that was handed out in alphabetical order: fill 0xf575, drip
    // 0xf576, fingerprint 0xf577, fish 0xf578, flushed 0xf579, frown open 0xf57a and so on through
    // the grin faces. Within it code point order and member order agree, apart from the older
    // entries in between.
    QString m_fa_fill = QString(QChar(0xf575));
    QString m_fa_fill_drip = QString(QChar(0xf576));
    QString m_fa_film = QString(QChar(0xf008));
    QString m_fa_filter = QString(QChar(0xf0b0));
    QString m_fa_fingerprint = QString(QChar(0xf577));
    // The newer flame is fa_fire_alt at 0xf7e4. The name fa_firefox below is no third form but a
    // brand mark.
    QString m_fa_fire = QString(QChar(0xf06d));
    QString m_fa_fire_alt = QString(QChar(0xf7e4));
    QString m_fa_fire_extinguisher = QString(QChar(0xf134));
    QString m_fa_firefox = QString(QChar(0xf269));
    QString m_fa_first_aid = QString(QChar(0xf479));
    QString m_fa_first_order = QString(QChar(0xf2b0));
    QString m_fa_first_order_alt = QString(QChar(0xf50a));
    QString m_fa_firstdraft = QString(QChar(0xf3a1));
    QString m_fa_fish = QString(QChar(0xf578));
    QString m_fa_fist_raised = QString(QChar(0xf6de));
    // Only this plain flag is also in the regular file; the checkered one (0xf11e) and the
    // national one (0xf74d) are solid only.
    QString m_fa_flag = QString(QChar(0xf024));
    QString m_fa_flag_checkered = QString(QChar(0xf11e));
    QString m_fa_flag_usa = QString(QChar(0xf74d));
    QString m_fa_flask = QString(QChar(0xf0c3));
    QString m_fa_flickr = QString(QChar(0xf16e));
    QString m_fa_flipboard = QString(QChar(0xf44d));
    QString m_fa_flushed = QString(QChar(0xf579));
    // A brand mark, neither the insect nor the act of flying; for the latter see fa_plane and its
    // variants.
    QString m_fa_fly = QString(QChar(0xf417));
    // Closed 0xf07b and open 0xf07c, a pair one apart that is also in the regular file, so a tree
    // view can add 1 for an expanded node in either family. The ones with a minus (0xf65d) and a
    // plus (0xf65e) are solid only.
    QString m_fa_folder = QString(QChar(0xf07b));
    QString m_fa_folder_minus = QString(QChar(0xf65d));
    QString m_fa_folder_open = QString(QChar(0xf07c));
    QString m_fa_folder_plus = QString(QChar(0xf65e));
    // A letter for choosing a typeface. The names that continue with "awesome" are marks of the
    // icon font itself and have nothing to do with text formatting.
    QString m_fa_font = QString(QChar(0xf031));
    QString m_fa_font_awesome = QString(QChar(0xf2b4));
    QString m_fa_font_awesome_alt = QString(QChar(0xf35c));
    QString m_fa_font_awesome_flag = QString(QChar(0xf425));
    QString m_fa_font_awesome_logo_full = QString(QChar(0xf4e6));
    QString m_fa_fonticons = QString(QChar(0xf280));
    QString m_fa_fonticons_fi = QString(QChar(0xf3a2));
    QString m_fa_football_ball = QString(QChar(0xf44e));
    QString m_fa_fort_awesome = QString(QChar(0xf286));
    QString m_fa_fort_awesome_alt = QString(QChar(0xf3a3));
    QString m_fa_forumbee = QString(QChar(0xf211));
    QString m_fa_forward = QString(QChar(0xf04e));
    QString m_fa_foursquare = QString(QChar(0xf180));
    QString m_fa_free_code_camp = QString(QChar(0xf2c5));
    QString m_fa_freebsd = QString(QChar(0xf3a4));
    QString m_fa_frog = QString(QChar(0xf52e));
    // The three basic moods run smile 0xf118, frown 0xf119, meh 0xf11a, so they do not go from
    // good to bad: the neutral face is last. A rating of three steps has to map them by name. All
    // three are also in the regular file.
    QString m_fa_frown = QString(QChar(0xf119));
    QString m_fa_frown_open = QString(QChar(0xf57a));
    QString m_fa_fulcrum = QString(QChar(0xf50b));
    QString m_fa_funnel_dollar = QString(QChar(0xf662));
    QString m_fa_futbol = QString(QChar(0xf1e3));
    QString m_fa_galactic_republic = QString(QChar(0xf50c));
    QString m_fa_galactic_senate = QString(QChar(0xf50d));
    QString m_fa_gamepad = QString(QChar(0xf11b));
    QString m_fa_gas_pump = QString(QChar(0xf52f));
    QString m_fa_gavel = QString(QChar(0xf0e3));
    QString m_fa_gem = QString(QChar(0xf3a5));
    // The end of the block of gender signs: venus 0xf221, mars 0xf222, mercury 0xf223, transgender
    // 0xf224 and its alt 0xf225, double venus 0xf226, double mars 0xf227, venus with mars 0xf228,
    // the three mars strokes 0xf229 to 0xf22b, neuter 0xf22c and this one at 0xf22d.
    QString m_fa_genderless = QString(QChar(0xf22d));
    // A brand mark despite the name; there is no general pocket icon in this table.
    QString m_fa_get_pocket = QString(QChar(0xf265));
    QString m_fa_gg = QString(QChar(0xf260));
    QString m_fa_gg_circle = QString(QChar(0xf261));
    QString m_fa_ghost = QString(QChar(0xf6e2));
    QString m_fa_gift = QString(QChar(0xf06b));
    QString m_fa_gifts = QString(QChar(0xf79c));
    // Here the square (0xf1d2) comes before the plain mark (0xf1d3), the other way round from most
    // pairs in this table, and fa_git_alt is far away at 0xf841. All three are in the brands file.
    QString m_fa_git = QString(QChar(0xf1d3));
    QString m_fa_git_alt = QString(QChar(0xf841));
    QString m_fa_git_square = QString(QChar(0xf1d2));
    QString m_fa_github = QString(QChar(0xf09b));
    QString m_fa_github_alt = QString(QChar(0xf113));
    QString m_fa_github_square = QString(QChar(0xf092));
    QString m_fa_gitkraken = QString(QChar(0xf3a6));
    QString m_fa_gitlab = QString(QChar(0xf296));
    QString m_fa_gitter = QString(QChar(0xf426));
    QString m_fa_glass_cheers = QString(QChar(0xf79f));
    // The lowest code point in the table. The value ends in three zeros but is an ordinary glyph,
    // so it must not be taken for an empty or unset icon. The newer drawing is
    // fa_glass_martini_alt at 0xf57b.
    QString m_fa_glass_martini = QString(QChar(0xf000));
    QString m_fa_glass_martini_alt = QString(QChar(0xf57b));
    QString m_fa_glass_whiskey = QString(QChar(0xf7a0));
    QString m_fa_glasses = QString(QChar(0xf530));
    // This and fa_glide_g are brand marks and need the brands family.
    QString m_fa_glide = QString(QChar(0xf2a5));
    QString m_fa_glide_g = QString(QChar(0xf2a6));
    // The globe drawn as a grid. The ones with continents are separate: Africa 0xf57c, the
    // Americas 0xf57d and Asia 0xf57e are in a row, while Europe was added elsewhere at 0xf7a2.
    // The next value in the row, 0xf57f, is the grimace face.
    QString m_fa_globe = QString(QChar(0xf0ac));
    QString m_fa_globe_africa = QString(QChar(0xf57c));
    QString m_fa_globe_americas = QString(QChar(0xf57d));
    QString m_fa_globe_asia = QString(QChar(0xf57e));
    QString m_fa_globe_europe = QString(QChar(0xf7a2));
    QString m_fa_gofore = QString(QChar(0xf3a7));
    QString m_fa_golf_ball = QString(QChar(0xf450));
    QString m_fa_goodreads = QString(QChar(0xf3a8));
    QString m_fa_goodreads_g = QString(QChar(0xf3a9));
    QString m_fa_google = QString(QChar(0xf1a0));
    QString m_fa_google_drive = QString(QChar(0xf3aa));
    QString m_fa_google_play = QString(QChar(0xf3ab));
    // The plain mark has a higher code point (0xf2b3) than its letter form (0xf0d5) and its square
    // (0xf0d4), and the square comes before the letter.
    QString m_fa_google_plus = QString(QChar(0xf2b3));
    QString m_fa_google_plus_g = QString(QChar(0xf0d5));
    QString m_fa_google_plus_square = QString(QChar(0xf0d4));
    QString m_fa_google_wallet = QString(QChar(0xf1ee));
    QString m_fa_gopuram = QString(QChar(0xf664));
    QString m_fa_graduation_cap = QString(QChar(0xf19d));
    QString m_fa_gratipay = QString(QChar(0xf184));
    QString m_fa_grav = QString(QChar(0xf2d6));
    QString m_fa_greater_than = QString(QChar(0xf531));
    QString m_fa_greater_than_equal = QString(QChar(0xf532));
    QString m_fa_grimace = QString(QChar(0xf57f));
    // The first of thirteen grin faces in one unbroken alphabetical run, from 0xf580 here to
    // 0xf58c for the wink. All thirteen are also in the regular file. The value after the last
    // face, 0xf58d, is the horizontal drag grip, so a loop over the faces has to stop at 0xf58c.
    QString m_fa_grin = QString(QChar(0xf580));
    QString m_fa_grin_alt = QString(QChar(0xf581));
    QString m_fa_grin_beam = QString(QChar(0xf582));
    QString m_fa_grin_beam_sweat = QString(QChar(0xf583));
    QString m_fa_grin_hearts = QString(QChar(0xf584));
    QString m_fa_grin_squint = QString(QChar(0xf585));
    QString m_fa_grin_squint_tears = QString(QChar(0xf586));
    QString m_fa_grin_stars = QString(QChar(0xf587));
    QString m_fa_grin_tears = QString(QChar(0xf588));
    QString m_fa_grin_tongue = QString(QChar(0xf589));
    QString m_fa_grin_tongue_squint = QString(QChar(0xf58a));
    QString m_fa_grin_tongue_wink = QString(QChar(0xf58b));
    QString m_fa_grin_wink = QString(QChar(0xf58c));
    // The dotted drag handles are neighbours, horizontal 0xf58d and vertical 0xf58e. The ones made
    // of lines are a pair of their own, 0xf7a4 and 0xf7a5, in the same order, and there the plain
    // name fa_grip_lines stands for the horizontal form.
    QString m_fa_grip_horizontal = QString(QChar(0xf58d));
    QString m_fa_grip_lines = QString(QChar(0xf7a4));
    QString m_fa_grip_lines_vertical = QString(QChar(0xf7a5));
    QString m_fa_grip_vertical = QString(QChar(0xf58e));
    QString m_fa_gripfire = QString(QChar(0xf3ac));
    // A brand mark, as is fa_gulp (0xf3ae) two entries below, with the guitar of the solid file
    // between them.
    QString m_fa_grunt = QString(QChar(0xf3ad));
    QString m_fa_guitar = QString(QChar(0xf7a6));
    QString m_fa_gulp = QString(QChar(0xf3ae));
    // The letter in a square that marks a hospital on a map. It stands with other medical icons by
    // code point: hospital 0xf0f8, ambulance 0xf0f9, medical kit 0xf0fa.
    QString m_fa_h_square = QString(QChar(0xf0fd));
    QString m_fa_hacker_news = QString(QChar(0xf1d4));
    QString m_fa_hacker_news_square = QString(QChar(0xf3af));
    QString m_fa_hackerrank = QString(QChar(0xf5f7));
    QString m_fa_hamburger = QString(QChar(0xf805));
    QString m_fa_hammer = QString(QChar(0xf6e3));
    QString m_fa_hamsa = QString(QChar(0xf665));
    // The open hand and the one with a heart are next to each other (0xf4bd, 0xf4be); the one with
    // money is at 0xf4c0, so there is a gap in this group of three. None of them is in the regular
    // file.
    QString m_fa_hand_holding = QString(QChar(0xf4bd));
    QString m_fa_hand_holding_heart = QString(QChar(0xf4be));
    QString m_fa_hand_holding_usd = QString(QChar(0xf4c0));
    // The game signs follow their own order: rock 0xf255, paper 0xf256, scissors 0xf257, lizard
    // 0xf258, spock 0xf259. After them come the pointer 0xf25a and the peace sign 0xf25b. All
    // seven are also in the regular file.
    QString m_fa_hand_lizard = QString(QChar(0xf258));
    QString m_fa_hand_middle_finger = QString(QChar(0xf806));
    QString m_fa_hand_paper = QString(QChar(0xf256));
    QString m_fa_hand_peace = QString(QChar(0xf25b));
    // The pointing hands have yet another order of directions: right 0xf0a4, left 0xf0a5, up
    // 0xf0a6, down 0xf0a7. The arrow circles start directly after, at 0xf0a8, with left first, so
    // right and left change places between the two sets.
    QString m_fa_hand_point_down = QString(QChar(0xf0a7));
    QString m_fa_hand_point_left = QString(QChar(0xf0a5));
    QString m_fa_hand_point_right = QString(QChar(0xf0a4));
    QString m_fa_hand_point_up = QString(QChar(0xf0a6));
    // The hand shown over something that can be clicked. The arrow of the mouse is
    // fa_mouse_pointer (0xf245) and the text cursor fa_i_cursor (0xf246).
    QString m_fa_hand_pointer = QString(QChar(0xf25a));
    QString m_fa_hand_rock = QString(QChar(0xf255));
    QString m_fa_hand_scissors = QString(QChar(0xf257));
    QString m_fa_hand_spock = QString(QChar(0xf259));
    QString m_fa_hands = QString(QChar(0xf4c2));
    QString m_fa_hands_helping = QString(QChar(0xf4c4));
    QString m_fa_handshake = QString(QChar(0xf2b5));
    QString m_fa_hanukiah = QString(QChar(0xf6e6));
    QString m_fa_hard_hat = QString(QChar(0xf807));
    QString m_fa_hashtag = QString(QChar(0xf292));
    // The two cowboy hats are neighbours at 0xf8c0 and 0xf8c1. They are among the highest code
    // points of the table and came late to the font, so an older font file may lack them and show
    // an empty place.
    QString m_fa_hat_cowboy = QString(QChar(0xf8c0));
    QString m_fa_hat_cowboy_side = QString(QChar(0xf8c1));
    QString m_fa_hat_wizard = QString(QChar(0xf6e8));
    QString m_fa_haykal = QString(QChar(0xf666));
    QString m_fa_hdd = QString(QChar(0xf0a0));
    QString m_fa_heading = QString(QChar(0xf1dc));
    QString m_fa_headphones = QString(QChar(0xf025));
    QString m_fa_headphones_alt = QString(QChar(0xf58f));
    QString m_fa_headset = QString(QChar(0xf590));
    // Filled in the solid family and outlined in the regular one, so a favourite mark can keep
    // this text and change only the family. The broken heart (0xf7a9) and the heartbeat (0xf21e)
    // are solid only.
    QString m_fa_heart = QString(QChar(0xf004));
    QString m_fa_heart_broken = QString(QChar(0xf7a9));
    QString m_fa_heartbeat = QString(QChar(0xf21e));
    QString m_fa_helicopter = QString(QChar(0xf533));
    QString m_fa_highlighter = QString(QChar(0xf591));
    QString m_fa_hiking = QString(QChar(0xf6ec));
    QString m_fa_hippo = QString(QChar(0xf6ed));
    // A brand mark, not the part of the body; it needs the brands family.
    QString m_fa_hips = QString(QChar(0xf452));
    QString m_fa_hire_a_helper = QString(QChar(0xf3b0));
    QString m_fa_history = QString(QChar(0xf1da));
    QString m_fa_hockey_puck = QString(QChar(0xf453));
    QString m_fa_holly_berry = QString(QChar(0xf7aa));
    // The house used for the start page. fa_house_damage (0xf6f1) is the only other entry named
    // after a house, and it stands under its own letter group further down. Both are solid only.
    QString m_fa_home = QString(QChar(0xf015));
    QString m_fa_hooli = QString(QChar(0xf427));
    QString m_fa_hornbill = QString(QChar(0xf592));
    QString m_fa_horse = QString(QChar(0xf6f0));
    QString m_fa_horse_head = QString(QChar(0xf7ab));
    // This form is also in the regular file, fa_hospital_alt (0xf47d) is not.
    QString m_fa_hospital = QString(QChar(0xf0f8));
    QString m_fa_hospital_alt = QString(QChar(0xf47d));
    QString m_fa_hospital_symbol = QString(QChar(0xf47e));
    QString m_fa_hot_tub = QString(QChar(0xf593));
    QString m_fa_hotdog = QString(QChar(0xf80f));
    QString m_fa_hotel = QString(QChar(0xf594));
    QString m_fa_hotjar = QString(QChar(0xf3b1));
    // The plain hourglass is last in the run, after its three stages: start 0xf251, half 0xf252,
    // end 0xf253, plain 0xf254. An animation that steps through the stages counts from 0xf251 up
    // to 0xf253. Only the plain one is also in the regular file.
    QString m_fa_hourglass = QString(QChar(0xf254));
    QString m_fa_hourglass_end = QString(QChar(0xf253));
    QString m_fa_hourglass_half = QString(QChar(0xf252));
    QString m_fa_hourglass_start = QString(QChar(0xf251));
    QString m_fa_house_damage = QString(QChar(0xf6f1));
    QString m_fa_houzz = QString(QChar(0xf27c));
    QString m_fa_hryvnia = QString(QChar(0xf6f2));
    QString m_fa_html5 = QString(QChar(0xf13b));
    QString m_fa_hubspot = QString(QChar(0xf3b2));
    // The upright text cursor, between the mouse pointer (0xf245) and the object group (0xf247) by
    // code point. The "i" is the shape of the cursor, not an abbreviation for information; that is
    // fa_info.
    QString m_fa_i_cursor = QString(QChar(0xf246));
    QString m_fa_ice_cream = QString(QChar(0xf810));
    QString m_fa_icicles = QString(QChar(0xf7ad));
    QString m_fa_icons = QString(QChar(0xf86d));
    // The badge is 0xf2c1 and the card 0xf2c2, both also in the regular file; the alternative card
    // at 0xf47f is solid only.
    QString m_fa_id_badge = QString(QChar(0xf2c1));
    QString m_fa_id_card = QString(QChar(0xf2c2));
    QString m_fa_id_card_alt = QString(QChar(0xf47f));
    QString m_fa_igloo = QString(QChar(0xf7ae));
    // A single picture at 0xf03e and several at 0xf302. Both are in the solid and the regular
    // file, so a gallery and its entries can share one family.
    QString m_fa_image = QString(QChar(0xf03e));
    QString m_fa_images = QString(QChar(0xf302));
    QString m_fa_imdb = QString(QChar(0xf2d8));
    QString m_fa_inbox = QString(QChar(0xf01c));
    // One above its opposite fa_outdent (0xf03b), so here the pair runs outdent, indent.
    QString m_fa_indent = QString(QChar(0xf03c));
    QString m_fa_industry = QString(QChar(0xf275));
    QString m_fa_infinity = QString(QChar(0xf534));
    // The bare letter. The circled form, fa_info_circle, is 0xf05a and in the solid file only,
    // although the very similar fa_question_circle (0xf059) is also in the regular file.
    QString m_fa_info = QString(QChar(0xf129));
    QString m_fa_info_circle = QString(QChar(0xf05a));
    QString m_fa_instagram = QString(QChar(0xf16d));
    QString m_fa_intercom = QString(QChar(0xf7af));
    QString m_fa_internet_explorer = QString(QChar(0xf26b));
    QString m_fa_invision = QString(QChar(0xf7b0));
    QString m_fa_ioxhost = QString(QChar(0xf208));
    QString m_fa_italic = QString(QChar(0xf033));
    QString m_fa_itch_io = QString(QChar(0xf83a));
    QString m_fa_itunes = QString(QChar(0xf3b4));
    QString m_fa_itunes_note = QString(QChar(0xf3b5));
    // A brand mark in the brands file; the drink is fa_coffee (0xf0f4) or fa_mug_hot (0xf7b6) in
    // the solid file.
    QString m_fa_java = QString(QChar(0xf4e4));
    QString m_fa_jedi = QString(QChar(0xf669));
    // In the brands file, while fa_jedi (0xf669) just above is in the solid one, although the
    // names suggest two forms of one icon.
    QString m_fa_jedi_order = QString(QChar(0xf50e));
    QString m_fa_jenkins = QString(QChar(0xf3b6));
    QString m_fa_jira = QString(QChar(0xf7b1));
    QString m_fa_joget = QString(QChar(0xf3b7));
    QString m_fa_joint = QString(QChar(0xf595));
    QString m_fa_joomla = QString(QChar(0xf1aa));
    QString m_fa_journal_whills = QString(QChar(0xf66a));
    QString m_fa_js = QString(QChar(0xf3b8));
    QString m_fa_js_square = QString(QChar(0xf3b9));
    QString m_fa_jsfiddle = QString(QChar(0xf1cc));
    QString m_fa_kaaba = QString(QChar(0xf66b));
    QString m_fa_kaggle = QString(QChar(0xf5fa));
    QString m_fa_key = QString(QChar(0xf084));
    QString m_fa_keybase = QString(QChar(0xf4f5));
    // Also in the regular file. It stands with the gamepad (0xf11b) by code point, among icons
    // that are otherwise unrelated.
    QString m_fa_keyboard = QString(QChar(0xf11c));
    QString m_fa_keycdn = QString(QChar(0xf3ba));
    QString m_fa_khanda = QString(QChar(0xf66d));
    QString m_fa_kickstarter = QString(QChar(0xf3bb));
    QString m_fa_kickstarter_k = QString(QChar(0xf3bc));
    // Three kissing faces in a row from 0xf596 to 0xf598. The laughing faces follow at 0xf599, so
    // the face icons continue without a gap, but into another group.
    QString m_fa_kiss = QString(QChar(0xf596));
    QString m_fa_kiss_beam = QString(QChar(0xf597));
    QString m_fa_kiss_wink_heart = QString(QChar(0xf598));
    QString m_fa_kiwi_bird = QString(QChar(0xf535));
    QString m_fa_korvue = QString(QChar(0xf42f));
    QString m_fa_landmark = QString(QChar(0xf66f));
    QString m_fa_language = QString(QChar(0xf1ab));
    QString m_fa_laptop = QString(QChar(0xf109));
    QString m_fa_laptop_code = QString(QChar(0xf5fc));
    QString m_fa_laptop_medical = QString(QChar(0xf812));
    QString m_fa_laravel = QString(QChar(0xf3bd));
    QString m_fa_lastfm = QString(QChar(0xf202));
    QString m_fa_lastfm_square = QString(QChar(0xf203));
    // Plain, beam, squint and wink from 0xf599 to 0xf59c, also in the regular file. The next
    // value, 0xf59d, is the luggage cart.
    QString m_fa_laugh = QString(QChar(0xf599));
    QString m_fa_laugh_beam = QString(QChar(0xf59a));
    QString m_fa_laugh_squint = QString(QChar(0xf59b));
    QString m_fa_laugh_wink = QString(QChar(0xf59c));
    QString m_fa_layer_group = QString(QChar(0xf5fd));
    QString m_fa_leaf = QString(QChar(0xf06c));
    QString m_fa_leanpub = QString(QChar(0xf212));
    QString m_fa_lemon = QString(QChar(0xf094));
    // A brand mark, not the sign for "smaller"; that is fa_less_than (0xf536). The two names
    // differ by one word and need different families.
    QString m_fa_less = QString(QChar(0xf41d));
    QString m_fa_less_than = QString(QChar(0xf536));
    QString m_fa_less_than_equal = QString(QChar(0xf537));
    // Down before up, 0xf3be and 0xf3bf. There are no members for these icons without "_alt".
    QString m_fa_level_down_alt = QString(QChar(0xf3be));
    QString m_fa_level_up_alt = QString(QChar(0xf3bf));
    QString m_fa_life_ring = QString(QChar(0xf1cd));
    QString m_fa_lightbulb = QString(QChar(0xf0eb));
    // A brand mark, not a drawn line. For a line as a separator or handle there are fa_minus,
    // fa_slash and fa_grip_lines in the solid file.
    QString m_fa_line = QString(QChar(0xf3c0));
    // The chain. The broken one is not beside it but at 0xf127, under the name fa_unlink.
    QString m_fa_link = QString(QChar(0xf0c1));
    QString m_fa_linkedin = QString(QChar(0xf08c));
    QString m_fa_linkedin_in = QString(QChar(0xf0e1));
    QString m_fa_linode = QString(QChar(0xf2b8));
    QString m_fa_linux = QString(QChar(0xf17c));
    QString m_fa_lira_sign = QString(QChar(0xf195));
    // The lists are in three places: the plain one here, the boxed fa_list_alt at 0xf022, and the
    // bulleted (0xf0ca) and numbered (0xf0cb) ones side by side. Only the boxed one is also in the
    // regular file.
    QString m_fa_list = QString(QChar(0xf03a));
    QString m_fa_list_alt = QString(QChar(0xf022));
    // "ol" and "ul" are the HTML names for numbered and bulleted lists. By code point the bulleted
    // one comes first, at 0xf0ca.
    QString m_fa_list_ol = QString(QChar(0xf0cb));
    QString m_fa_list_ul = QString(QChar(0xf0ca));
    QString m_fa_location_arrow = QString(QChar(0xf124));
    // The closed padlock. There are three open ones to go with it, fa_lock_open (0xf3c1),
    // fa_unlock (0xf09c) and fa_unlock_alt (0xf13e), and they differ in drawing, so one screen
    // should keep to one of them.
    QString m_fa_lock = QString(QChar(0xf023));
    QString m_fa_lock_open = QString(QChar(0xf3c1));
    // Alphabetical like the arrow_alt_circle set: down 0xf309, left 0xf30a, right 0xf30b, up
    // 0xf30c. Between the two "_alt" sets a fixed step of 0x4f applies: 0xf309 + 0x4f is 0xf358.
    // The plain arrows cannot be reached this way, as their order is different.
    QString m_fa_long_arrow_alt_down = QString(QChar(0xf309));
    QString m_fa_long_arrow_alt_left = QString(QChar(0xf30a));
    QString m_fa_long_arrow_alt_right = QString(QChar(0xf30b));
    QString m_fa_long_arrow_alt_up = QString(QChar(0xf30c));
    QString m_fa_low_vision = QString(QChar(0xf2a8));
    QString m_fa_luggage_cart = QString(QChar(0xf59d));
    QString m_fa_lyft = QString(QChar(0xf3c3));
    QString m_fa_magento = QString(QChar(0xf3c4));
    QString m_fa_magic = QString(QChar(0xf0d0));
    QString m_fa_magnet = QString(QChar(0xf076));
    QString m_fa_mail_bulk = QString(QChar(0xf674));
    QString m_fa_mailchimp = QString(QChar(0xf59e));
    QString m_fa_male = QString(QChar(0xf183));
    QString m_fa_mandalorian = QString(QChar(0xf50f));
    // The folded map is the only one of the map icons here that is also in the regular file. The
    // pins and markers need the solid family, so a legend that shows them together should use
    // solid throughout.
    QString m_fa_map = QString(QChar(0xf279));
    // A map with a marker on it, at 0xf59f, and its variant at 0xf5a0. The marker alone is
    // fa_map_marker below.
    QString m_fa_map_marked = QString(QChar(0xf59f));
    QString m_fa_map_marked_alt = QString(QChar(0xf5a0));
    // The plain drop (0xf041) and the drop with a hole in it, fa_map_marker_alt (0xf3c5). Both
    // have their tip at the bottom, so an item that shows one on a map has to be placed by the
    // bottom middle of the glyph and not by its centre.
    QString m_fa_map_marker = QString(QChar(0xf041));
    QString m_fa_map_marker_alt = QString(QChar(0xf3c5));
    // Pin 0xf276 and signpost 0xf277 are neighbours, with the folded map two further at 0xf279.
    QString m_fa_map_pin = QString(QChar(0xf276));
    QString m_fa_map_signs = QString(QChar(0xf277));
    QString m_fa_markdown = QString(QChar(0xf60f));
    QString m_fa_marker = QString(QChar(0xf5a1));
    // Follows venus (0xf221). The stroke forms are plain 0xf229, vertical 0xf22a and horizontal
    // 0xf22b.
    QString m_fa_mars = QString(QChar(0xf222));
    QString m_fa_mars_double = QString(QChar(0xf227));
    QString m_fa_mars_stroke = QString(QChar(0xf229));
    // The horizontal form has the higher code point, 0xf22b, and the vertical one 0xf22a. The list
    // has them the other way round, as "h" sorts before "v", which makes a swapped pair easy to
    // miss.
    QString m_fa_mars_stroke_h = QString(QChar(0xf22b));
    QString m_fa_mars_stroke_v = QString(QChar(0xf22a));
    QString m_fa_mask = QString(QChar(0xf6fa));
    QString m_fa_mastodon = QString(QChar(0xf4f6));
    QString m_fa_maxcdn = QString(QChar(0xf136));
    QString m_fa_mdb = QString(QChar(0xf8ca));
    QString m_fa_medal = QString(QChar(0xf5a2));
    QString m_fa_medapps = QString(QChar(0xf3c6));
    // A brand mark, not a size between small and large; the letter form below it is in the brands
    // file as well.
    QString m_fa_medium = QString(QChar(0xf23a));
    QString m_fa_medium_m = QString(QChar(0xf3c7));
    QString m_fa_medkit = QString(QChar(0xf0fa));
    QString m_fa_medrt = QString(QChar(0xf3c8));
    QString m_fa_meetup = QString(QChar(0xf2e0));
    QString m_fa_megaport = QString(QChar(0xf5a3));
    QString m_fa_meh = QString(QChar(0xf11a));
    QString m_fa_meh_blank = QString(QChar(0xf5a4));
    QString m_fa_meh_rolling_eyes = QString(QChar(0xf5a5));
    QString m_fa_memory = QString(QChar(0xf538));
    QString m_fa_mendeley = QString(QChar(0xf7b3));
    QString m_fa_menorah = QString(QChar(0xf676));
    // Sits inside the block of gender signs, between mars (0xf222) and transgender (0xf224), and
    // is meant as a sign of that kind, not as a planet or a metal.
    QString m_fa_mercury = QString(QChar(0xf223));
    QString m_fa_meteor = QString(QChar(0xf753));
    QString m_fa_microchip = QString(QChar(0xf2db));
    // On 0xf130 and off 0xf131 are neighbours. For the "_alt" drawing they are not, 0xf3c9 and
    // 0xf539, so muting by adding 1 works only with this older pair.
    QString m_fa_microphone = QString(QChar(0xf130));
    QString m_fa_microphone_alt = QString(QChar(0xf3c9));
    QString m_fa_microphone_alt_slash = QString(QChar(0xf539));
    QString m_fa_microphone_slash = QString(QChar(0xf131));
    QString m_fa_microscope = QString(QChar(0xf610));
    QString m_fa_microsoft = QString(QChar(0xf3ca));
    // Plus 0xf067, minus 0xf068 and asterisk 0xf069 are in a row. The circled pair keeps the order
    // plus, minus at 0xf055 and 0xf056.
    QString m_fa_minus = QString(QChar(0xf068));
    QString m_fa_minus_circle = QString(QChar(0xf056));
    // Its counterpart fa_plus_square is at 0xf0fe, so the two boxes of a tree view have no fixed
    // step between them. Both are also in the regular file.
    QString m_fa_minus_square = QString(QChar(0xf146));
    QString m_fa_mitten = QString(QChar(0xf7b5));
    // A brand mark, not a sign for mixing; fa_random (0xf074) is the solid icon with crossing
    // arrows.
    QString m_fa_mix = QString(QChar(0xf3cb));
    QString m_fa_mixcloud = QString(QChar(0xf289));
    QString m_fa_mizuni = QString(QChar(0xf3cc));
    // The older outline of a phone with a button; fa_mobile_alt (0xf3cd) is the other drawing. The
    // telephone receiver is fa_phone.
    QString m_fa_mobile = QString(QChar(0xf10b));
    QString m_fa_mobile_alt = QString(QChar(0xf3cd));
    QString m_fa_modx = QString(QChar(0xf285));
    QString m_fa_monero = QString(QChar(0xf3d0));
    // Here it is the "_alt" form (0xf3d1) that is also in the regular file, while this one is
    // solid only. For the user and hospital icons it is the other way round, so the ending does
    // not tell which form has an outlined version.
    QString m_fa_money_bill = QString(QChar(0xf0d6));
    QString m_fa_money_bill_alt = QString(QChar(0xf3d1));
    // Four notes and cheques in a row: wave 0xf53a, its alt 0xf53b, cheque 0xf53c, its alt 0xf53d.
    // In this run each alternative form is the plain one plus 1.
    QString m_fa_money_bill_wave = QString(QChar(0xf53a));
    QString m_fa_money_bill_wave_alt = QString(QChar(0xf53b));
    QString m_fa_money_check = QString(QChar(0xf53c));
    QString m_fa_money_check_alt = QString(QChar(0xf53d));
    QString m_fa_monument = QString(QChar(0xf5a6));
    // Directly after fa_sun (0xf185), so a day and night switch changes between neighbours. Both
    // are also in the regular file.
    QString m_fa_moon = QString(QChar(0xf186));
    QString m_fa_mortar_pestle = QString(QChar(0xf5a7));
    QString m_fa_mosque = QString(QChar(0xf678));
    QString m_fa_motorcycle = QString(QChar(0xf21c));
    QString m_fa_mountain = QString(QChar(0xf6fc));
    // The device, at 0xf8cc and thus a late addition to the font; the arrow on the screen is
    // fa_mouse_pointer (0xf245).
    QString m_fa_mouse = QString(QChar(0xf8cc));
    QString m_fa_mouse_pointer = QString(QChar(0xf245));
    QString m_fa_mug_hot = QString(QChar(0xf7b6));
    QString m_fa_music = QString(QChar(0xf001));
    QString m_fa_napster = QString(QChar(0xf3d2));
    QString m_fa_neos = QString(QChar(0xf612));
    QString m_fa_network_wired = QString(QChar(0xf6ff));
    QString m_fa_neuter = QString(QChar(0xf22c));
    QString m_fa_newspaper = QString(QChar(0xf1ea));
    QString m_fa_nimblr = QString(QChar(0xf5a8));
    // A brand mark, as is fa_node_js (0xf3d3). For a point in a network or tree there are
    // fa_project_diagram, fa_sitemap and fa_network_wired in the solid file.
    QString m_fa_node = QString(QChar(0xf419));
    QString m_fa_node_js = QString(QChar(0xf3d3));
    // Lies beyond both comparison pairs, at 0xf53e directly after the cheques, so it is the last
    // of the comparison signs by code point.
    QString m_fa_not_equal = QString(QChar(0xf53e));
    QString m_fa_notes_medical = QString(QChar(0xf481));
    QString m_fa_npm = QString(QChar(0xf3d4));
    QString m_fa_ns8 = QString(QChar(0xf3d5));
    QString m_fa_nutritionix = QString(QChar(0xf3d6));
    // Group 0xf247 and ungroup 0xf248, a pair one apart that is also in the regular file.
    QString m_fa_object_group = QString(QChar(0xf247));
    QString m_fa_object_ungroup = QString(QChar(0xf248));
    QString m_fa_odnoklassniki = QString(QChar(0xf263));
    QString m_fa_odnoklassniki_square = QString(QChar(0xf264));
    QString m_fa_oil_can = QString(QChar(0xf613));
    QString m_fa_old_republic = QString(QChar(0xf510));
    QString m_fa_om = QString(QChar(0xf679));
    QString m_fa_opencart = QString(QChar(0xf23d));
    QString m_fa_openid = QString(QChar(0xf19b));
    // A brand mark, not the theatre; the masks are fa_theater_masks (0xf630) in the solid file.
    QString m_fa_opera = QString(QChar(0xf26a));
    QString m_fa_optin_monster = QString(QChar(0xf23c));
    QString m_fa_orcid = QString(QChar(0xf8d2));
    QString m_fa_osi = QString(QChar(0xf41a));
    QString m_fa_otter = QString(QChar(0xf700));
    // One below fa_indent (0xf03c). The two arrows differ only in direction, so an exchange of the
    // values shows as buttons that do the opposite of their picture.
    QString m_fa_outdent = QString(QChar(0xf03b));
    QString m_fa_page4 = QString(QChar(0xf3d7));
    QString m_fa_pagelines = QString(QChar(0xf18c));
    QString m_fa_pager = QString(QChar(0xf815));
    // The brush stands after the colour picker fa_eye_dropper (0xf1fb). fa_brush (0xf55d) and
    // fa_paint_roller (0xf5aa) are separate drawings.
    QString m_fa_paint_brush = QString(QChar(0xf1fc));
    QString m_fa_paint_roller = QString(QChar(0xf5aa));
    QString m_fa_palette = QString(QChar(0xf53f));
    QString m_fa_palfed = QString(QChar(0xf3d8));
    QString m_fa_pallet = QString(QChar(0xf482));
    QString m_fa_paper_plane = QString(QChar(0xf1d8));
    QString m_fa_paperclip = QString(QChar(0xf0c6));
    QString m_fa_parachute_box = QString(QChar(0xf4cd));
    QString m_fa_paragraph = QString(QChar(0xf1dd));
    QString m_fa_parking = QString(QChar(0xf540));
    QString m_fa_passport = QString(QChar(0xf5ab));
    QString m_fa_pastafarianism = QString(QChar(0xf67b));
    // Away from cut and copy at 0xf0ea, and solid only, although copy also has an outlined form.
    QString m_fa_paste = QString(QChar(0xf0ea));
    QString m_fa_patreon = QString(QChar(0xf3d9));
    // Directly after play (0xf04b), so a play and pause button can switch by adding 1. The circled
    // forms do not allow this: play is 0xf144 and pause 0xf28b.
    QString m_fa_pause = QString(QChar(0xf04c));
    // The circled playback signs are play 0xf144, pause 0xf28b and stop 0xf28d. They are also in
    // the regular file, whereas the bare ones are solid only.
    QString m_fa_pause_circle = QString(QChar(0xf28b));
    QString m_fa_paw = QString(QChar(0xf1b0));
    QString m_fa_paypal = QString(QChar(0xf1ed));
    QString m_fa_peace = QString(QChar(0xf67c));
    // The pencil and the two pens are in a row, pencil 0xf303, pen 0xf304, pen alt 0xf305. The
    // writing tools come in a second row: fancy pen 0xf5ac, nib 0xf5ad, pencil with ruler 0xf5ae.
    QString m_fa_pen = QString(QChar(0xf304));
    QString m_fa_pen_alt = QString(QChar(0xf305));
    QString m_fa_pen_fancy = QString(QChar(0xf5ac));
    QString m_fa_pen_nib = QString(QChar(0xf5ad));
    QString m_fa_pen_square = QString(QChar(0xf14b));
    QString m_fa_pencil_alt = QString(QChar(0xf303));
    QString m_fa_pencil_ruler = QString(QChar(0xf5ae));
    QString m_fa_penny_arcade = QString(QChar(0xf704));
    QString m_fa_people_carry = QString(QChar(0xf4ce));
    QString m_fa_pepper_hot = QString(QChar(0xf816));
    // Two entries for the same sign, this one at 0xf295 and fa_percentage at 0xf541. They are
    // different drawings, so a screen should stay with one.
    QString m_fa_percent = QString(QChar(0xf295));
    QString m_fa_percentage = QString(QChar(0xf541));
    // A brand mark, not the device on a submarine.
    QString m_fa_periscope = QString(QChar(0xf3da));
    QString m_fa_person_booth = QString(QChar(0xf756));
    QString m_fa_phabricator = QString(QChar(0xf3db));
    QString m_fa_phoenix_framework = QString(QChar(0xf3dc));
    QString m_fa_phoenix_squadron = QString(QChar(0xf511));
    // The receiver leans one way here and the other way in fa_phone_alt (0xf879); the squares,
    // 0xf098 and 0xf87b, come in the same two forms. The struck-out phone has no "_alt" entry, so
    // it pairs with this drawing.
    QString m_fa_phone = QString(QChar(0xf095));
    QString m_fa_phone_alt = QString(QChar(0xf879));
    QString m_fa_phone_slash = QString(QChar(0xf3dd));
    QString m_fa_phone_square = QString(QChar(0xf098));
    QString m_fa_phone_square_alt = QString(QChar(0xf87b));
    QString m_fa_phone_volume = QString(QChar(0xf2a0));
    QString m_fa_photo_video = QString(QChar(0xf87c));
    QString m_fa_php = QString(QChar(0xf457));
    QString m_fa_pied_piper = QString(QChar(0xf2ae));
    QString m_fa_pied_piper_alt = QString(QChar(0xf1a8));
    QString m_fa_pied_piper_hat = QString(QChar(0xf4e5));
    QString m_fa_pied_piper_pp = QString(QChar(0xf1a7));
    QString m_fa_piggy_bank = QString(QChar(0xf4d3));
    QString m_fa_pills = QString(QChar(0xf484));
    QString m_fa_pinterest = QString(QChar(0xf0d2));
    QString m_fa_pinterest_p = QString(QChar(0xf231));
    QString m_fa_pinterest_square = QString(QChar(0xf0d3));
    QString m_fa_pizza_slice = QString(QChar(0xf818));
    QString m_fa_place_of_worship = QString(QChar(0xf67f));
    // In level flight. Arrival (0xf5af) and departure (0xf5b0) are neighbours, although the hex
    // digits carry over from "af" to "b0" between them.
    QString m_fa_plane = QString(QChar(0xf072));
    QString m_fa_plane_arrival = QString(QChar(0xf5af));
    QString m_fa_plane_departure = QString(QChar(0xf5b0));
    // Starts the part of the playback run that is used most: play 0xf04b, pause 0xf04c, stop
    // 0xf04d.
    QString m_fa_play = QString(QChar(0xf04b));
    QString m_fa_play_circle = QString(QChar(0xf144));
    QString m_fa_playstation = QString(QChar(0xf3df));
    QString m_fa_plug = QString(QChar(0xf1e6));
    QString m_fa_plus = QString(QChar(0xf067));
    QString m_fa_plus_circle = QString(QChar(0xf055));
    QString m_fa_plus_square = QString(QChar(0xf0fe));
    QString m_fa_podcast = QString(QChar(0xf2ce));
    // Upright bars at 0xf681 and lying ones at 0xf682; the "_h" marks the horizontal form. Both
    // are boxed, unlike the bars of fa_chart_bar.
    QString m_fa_poll = QString(QChar(0xf681));
    QString m_fa_poll_h = QString(QChar(0xf682));
    QString m_fa_poo = QString(QChar(0xf2fe));
    QString m_fa_poo_storm = QString(QChar(0xf75a));
    QString m_fa_poop = QString(QChar(0xf619));
    QString m_fa_portrait = QString(QChar(0xf3e0));
    QString m_fa_pound_sign = QString(QChar(0xf154));
    // Next to fa_signal (0xf012) and fa_cog (0xf013) by code point, three icons that often share a
    // status bar, so a wrong last digit still gives something plausible.
    QString m_fa_power_off = QString(QChar(0xf011));
    QString m_fa_pray = QString(QChar(0xf683));
    QString m_fa_praying_hands = QString(QChar(0xf684));
    QString m_fa_prescription = QString(QChar(0xf5b1));
    // Round bottle 0xf485 and its alternative 0xf486 are neighbours. The sign alone is
    // fa_prescription at 0xf5b1.
    QString m_fa_prescription_bottle = QString(QChar(0xf485));
    QString m_fa_prescription_bottle_alt = QString(QChar(0xf486));
    QString m_fa_print = QString(QChar(0xf02f));
    QString m_fa_procedures = QString(QChar(0xf487));
    QString m_fa_product_hunt = QString(QChar(0xf288));
    QString m_fa_project_diagram = QString(QChar(0xf542));
    QString m_fa_pushed = QString(QChar(0xf3e1));
    QString m_fa_puzzle_piece = QString(QChar(0xf12e));
    QString m_fa_python = QString(QChar(0xf3e2));
    QString m_fa_qq = QString(QChar(0xf1d6));
    QString m_fa_qrcode = QString(QChar(0xf029));
    // Comes first in the row question, info, exclamation at 0xf128 to 0xf12a. The circled form is
    // 0xf059 and also in the regular file, while this bare one is solid only.
    QString m_fa_question = QString(QChar(0xf128));
    QString m_fa_question_circle = QString(QChar(0xf059));
    QString m_fa_quidditch = QString(QChar(0xf458));
    QString m_fa_quinscape = QString(QChar(0xf459));
    QString m_fa_quora = QString(QChar(0xf2c4));
    // Opening quote 0xf10d, closing quote 0xf10e. The glyphs are fixed and do not turn round for
    // text that runs from right to left.
    QString m_fa_quote_left = QString(QChar(0xf10d));
    QString m_fa_quote_right = QString(QChar(0xf10e));
    QString m_fa_quran = QString(QChar(0xf687));
    QString m_fa_r_project = QString(QChar(0xf4f7));
    QString m_fa_radiation = QString(QChar(0xf7b9));
    QString m_fa_radiation_alt = QString(QChar(0xf7ba));
    QString m_fa_rainbow = QString(QChar(0xf75b));
    QString m_fa_random = QString(QChar(0xf074));
    QString m_fa_raspberry_pi = QString(QChar(0xf7bb));
    QString m_fa_ravelry = QString(QChar(0xf2d9));
    // A brand mark; no general sign for a reaction is meant. It needs the brands family.
    QString m_fa_react = QString(QChar(0xf41b));
    QString m_fa_reacteurope = QString(QChar(0xf75d));
    QString m_fa_readme = QString(QChar(0xf4d5));
    QString m_fa_rebel = QString(QChar(0xf1d0));
    QString m_fa_receipt = QString(QChar(0xf543));
    QString m_fa_record_vinyl = QString(QChar(0xf8d9));
    QString m_fa_recycle = QString(QChar(0xf1b8));
    QString m_fa_red_river = QString(QChar(0xf3e3));
    QString m_fa_reddit = QString(QChar(0xf1a1));
    QString m_fa_reddit_alien = QString(QChar(0xf281));
    QString m_fa_reddit_square = QString(QChar(0xf1a2));
    QString m_fa_redhat = QString(QChar(0xf7bc));
    // The turning arrows come in two drawings. The plain ones are redo 0xf01e and undo 0xf0e2, the
    // "_alt" ones redo 0xf2f9 and undo 0xf2ea. A pair of buttons looks even only when both are
    // taken from the same drawing.
    QString m_fa_redo = QString(QChar(0xf01e));
    QString m_fa_redo_alt = QString(QChar(0xf2f9));
    QString m_fa_registered = QString(QChar(0xf25d));
    QString m_fa_remove_format = QString(QChar(0xf87d));
    QString m_fa_renren = QString(QChar(0xf18b));
    // The arrow for a single answer is at 0xf3e5 while the one for all is at 0xf122, so the two
    // are neighbours only in this list. fa_replyd after them is a brand mark.
    QString m_fa_reply = QString(QChar(0xf3e5));
    QString m_fa_reply_all = QString(QChar(0xf122));
    QString m_fa_replyd = QString(QChar(0xf3e6));
    QString m_fa_republican = QString(QChar(0xf75e));
    QString m_fa_researchgate = QString(QChar(0xf4f8));
    QString m_fa_resolving = QString(QChar(0xf3e7));
    QString m_fa_restroom = QString(QChar(0xf7bd));
    QString m_fa_retweet = QString(QChar(0xf079));
    QString m_fa_rev = QString(QChar(0xf5b2));
    QString m_fa_ribbon = QString(QChar(0xf4d6));
    QString m_fa_ring = QString(QChar(0xf70b));
    QString m_fa_road = QString(QChar(0xf018));
    QString m_fa_robot = QString(QChar(0xf544));
    QString m_fa_rocket = QString(QChar(0xf135));
    // A brand mark, in the brands file. The rocket before it (0xf135) is in the solid one.
    QString m_fa_rocketchat = QString(QChar(0xf3e8));
    QString m_fa_rockrms = QString(QChar(0xf3e9));
    QString m_fa_route = QString(QChar(0xf4d7));
    // The sign for a feed at 0xf09e, in the solid file, although it directly follows some brand
    // marks by code point. The square form is at 0xf143.
    QString m_fa_rss = QString(QChar(0xf09e));
    QString m_fa_rss_square = QString(QChar(0xf143));
    QString m_fa_ruble_sign = QString(QChar(0xf158));
    // Four rulers in a row in alphabetical order: plain 0xf545, combined 0xf546, horizontal
    // 0xf547, vertical 0xf548. The plain one lies at an angle.
    QString m_fa_ruler = QString(QChar(0xf545));
    QString m_fa_ruler_combined = QString(QChar(0xf546));
    QString m_fa_ruler_horizontal = QString(QChar(0xf547));
    QString m_fa_ruler_vertical = QString(QChar(0xf548));
    QString m_fa_running = QString(QChar(0xf70c));
    QString m_fa_rupee_sign = QString(QChar(0xf156));
    // Two crying faces, 0xf5b3 with streams and 0xf5b4 with one tear. Both are also in the regular
    // file, like the other faces.
    QString m_fa_sad_cry = QString(QChar(0xf5b3));
    QString m_fa_sad_tear = QString(QChar(0xf5b4));
    // A brand mark, not an animal tour; fa_compass (0xf14e) is the solid icon with a compass
    // needle.
    QString m_fa_safari = QString(QChar(0xf267));
    QString m_fa_salesforce = QString(QChar(0xf83b));
    QString m_fa_sass = QString(QChar(0xf41e));
    QString m_fa_satellite = QString(QChar(0xf7bf));
    QString m_fa_satellite_dish = QString(QChar(0xf7c0));
    // The diskette, last in the row that starts with cut at 0xf0c4. It is also in the regular
    // file.
    QString m_fa_save = QString(QChar(0xf0c7));
    QString m_fa_schlix = QString(QChar(0xf3ea));
    QString m_fa_school = QString(QChar(0xf549));
    QString m_fa_screwdriver = QString(QChar(0xf54a));
    QString m_fa_scribd = QString(QChar(0xf28a));
    QString m_fa_scroll = QString(QChar(0xf70e));
    QString m_fa_sd_card = QString(QChar(0xf7c2));
    // The bare magnifying glass. Zooming in is fa_search_plus (0xf00e) and zooming out
    // fa_search_minus (0xf010), two apart, as 0xf00f is left out; the step from the one to the
    // other is therefore not 1.
    QString m_fa_search = QString(QChar(0xf002));
    QString m_fa_search_dollar = QString(QChar(0xf688));
    QString m_fa_search_location = QString(QChar(0xf689));
    QString m_fa_search_minus = QString(QChar(0xf010));
    QString m_fa_search_plus = QString(QChar(0xf00e));
    // A brand mark, written without the last letter of the word it resembles. For a search button
    // use fa_search.
    QString m_fa_searchengin = QString(QChar(0xf3eb));
    QString m_fa_seedling = QString(QChar(0xf4d8));
    QString m_fa_sellcast = QString(QChar(0xf2da));
    QString m_fa_sellsy = QString(QChar(0xf213));
    QString m_fa_server = QString(QChar(0xf233));
    QString m_fa_servicestack = QString(QChar(0xf3ec));
    QString m_fa_shapes = QString(QChar(0xf61f));
    // The bent arrow. The three connected dots are fa_share_alt (0xf1e0), with its square at
    // 0xf1e1. The square of this arrow, fa_share_square (0xf14d), is the only one of the four that
    // is also in the regular file.
    QString m_fa_share = QString(QChar(0xf064));
    QString m_fa_share_alt = QString(QChar(0xf1e0));
    QString m_fa_share_alt_square = QString(QChar(0xf1e1));
    QString m_fa_share_square = QString(QChar(0xf14d));
    QString m_fa_shekel_sign = QString(QChar(0xf20b));
    QString m_fa_shield_alt = QString(QChar(0xf3ed));
    QString m_fa_ship = QString(QChar(0xf21a));
    QString m_fa_shipping_fast = QString(QChar(0xf48b));
    QString m_fa_shirtsinbulk = QString(QChar(0xf214));
    QString m_fa_shoe_prints = QString(QChar(0xf54b));
    // Bag 0xf290 and basket 0xf291 are neighbours; the cart is much older in the font, at 0xf07a.
    QString m_fa_shopping_bag = QString(QChar(0xf290));
    QString m_fa_shopping_basket = QString(QChar(0xf291));
    QString m_fa_shopping_cart = QString(QChar(0xf07a));
    QString m_fa_shopware = QString(QChar(0xf5b5));
    QString m_fa_shower = QString(QChar(0xf2cc));
    QString m_fa_shuttle_van = QString(QChar(0xf5b6));
    QString m_fa_sign = QString(QChar(0xf4d9));
    // Signing out (0xf2f5) comes before signing in (0xf2f6), against the order of this list. With
    // the two values exchanged both buttons would still show a door and an arrow, only in the
    // wrong direction.
    QString m_fa_sign_in_alt = QString(QChar(0xf2f6));
    QString m_fa_sign_language = QString(QChar(0xf2a7));
    QString m_fa_sign_out_alt = QString(QChar(0xf2f5));
    QString m_fa_signal = QString(QChar(0xf012));
    QString m_fa_signature = QString(QChar(0xf5b7));
    QString m_fa_sim_card = QString(QChar(0xf7c4));
    QString m_fa_simplybuilt = QString(QChar(0xf215));
    QString m_fa_sistrix = QString(QChar(0xf3ee));
    QString m_fa_sitemap = QString(QChar(0xf0e8));
    QString m_fa_sith = QString(QChar(0xf512));
    QString m_fa_skating = QString(QChar(0xf7c5));
    // A brand mark; for drawing by hand there are fa_pen and fa_pencil_alt in the solid file.
    QString m_fa_sketch = QString(QChar(0xf7c6));
    QString m_fa_skiing = QString(QChar(0xf7c9));
    QString m_fa_skiing_nordic = QString(QChar(0xf7ca));
    QString m_fa_skull = QString(QChar(0xf54c));
    QString m_fa_skull_crossbones = QString(QChar(0xf714));
    QString m_fa_skyatlas = QString(QChar(0xf216));
    QString m_fa_skype = QString(QChar(0xf17e));
    QString m_fa_slack = QString(QChar(0xf198));
    QString m_fa_slack_hash = QString(QChar(0xf3ef));
    QString m_fa_slash = QString(QChar(0xf715));
    QString m_fa_sleigh = QString(QChar(0xf7cc));
    QString m_fa_sliders_h = QString(QChar(0xf1de));
    QString m_fa_slideshare = QString(QChar(0xf1e7));
    // The first of the basic faces. The beaming one (0xf5b8) and the winking one (0xf4da) came
    // later and are apart from it. All three are also in the regular file.
    QString m_fa_smile = QString(QChar(0xf118));
    QString m_fa_smile_beam = QString(QChar(0xf5b8));
    QString m_fa_smile_wink = QString(QChar(0xf4da));
    QString m_fa_smog = QString(QChar(0xf75f));
    QString m_fa_smoking = QString(QChar(0xf48d));
    QString m_fa_smoking_ban = QString(QChar(0xf54d));
    QString m_fa_sms = QString(QChar(0xf7cd));
    QString m_fa_snapchat = QString(QChar(0xf2ab));
    QString m_fa_snapchat_ghost = QString(QChar(0xf2ac));
    QString m_fa_snapchat_square = QString(QChar(0xf2ad));
    QString m_fa_snowboarding = QString(QChar(0xf7ce));
    QString m_fa_snowflake = QString(QChar(0xf2dc));
    QString m_fa_snowman = QString(QChar(0xf7d0));
    QString m_fa_snowplow = QString(QChar(0xf7d2));
    QString m_fa_socks = QString(QChar(0xf696));
    QString m_fa_solar_panel = QString(QChar(0xf5ba));
    // Both arrows, for a column that is not sorted. fa_sort_down (0xf0dd) and fa_sort_up (0xf0de)
    // follow directly, so a column header can use this value plus 0, 1 or 2 for unsorted, down and
    // up.
    QString m_fa_sort = QString(QChar(0xf0dc));
    // The sort icons with letters, bars and digits go down before up each time: alpha 0xf15d and
    // 0xf15e, amount 0xf160 and 0xf161, numeric 0xf162 and 0xf163. The value 0xf15f between alpha
    // and amount is left out, so the three pairs are not evenly spaced.
    QString m_fa_sort_alpha_down = QString(QChar(0xf15d));
    // The "_alt" forms repeat the layout in a later block: alpha 0xf881 and 0xf882, amount 0xf884
    // and 0xf885, numeric 0xf886 and 0xf887. Here too one value, 0xf883, is skipped after alpha,
    // so each of the six is its plain form plus 0x724: 0xf15d + 0x724 is 0xf881.
    QString m_fa_sort_alpha_down_alt = QString(QChar(0xf881));
    QString m_fa_sort_alpha_up = QString(QChar(0xf15e));
    QString m_fa_sort_alpha_up_alt = QString(QChar(0xf882));
    QString m_fa_sort_amount_down = QString(QChar(0xf160));
    QString m_fa_sort_amount_down_alt = QString(QChar(0xf884));
    QString m_fa_sort_amount_up = QString(QChar(0xf161));
    QString m_fa_sort_amount_up_alt = QString(QChar(0xf885));
    // Only the lower arrow of fa_sort, drawn in the lower half of its line. It sits below the
    // middle of the text for that reason, unlike fa_caret_down (0xf0d7), which is centred.
    QString m_fa_sort_down = QString(QChar(0xf0dd));
    QString m_fa_sort_numeric_down = QString(QChar(0xf162));
    QString m_fa_sort_numeric_down_alt = QString(QChar(0xf886));
    QString m_fa_sort_numeric_up = QString(QChar(0xf163));
    QString m_fa_sort_numeric_up_alt = QString(QChar(0xf887));
    QString m_fa_sort_up = QString(QChar(0xf0de));
    QString m_fa_soundcloud = QString(QChar(0xf1be));
    QString m_fa_sourcetree = QString(QChar(0xf7d3));
    QString m_fa_spa = QString(QChar(0xf5bb));
    QString m_fa_space_shuttle = QString(QChar(0xf197));
    QString m_fa_speakap = QString(QChar(0xf3f3));
    // A brand mark; the loudspeakers are the fa_volume entries in the solid file.
    QString m_fa_speaker_deck = QString(QChar(0xf83c));
    QString m_fa_spell_check = QString(QChar(0xf891));
    QString m_fa_spider = QString(QChar(0xf717));
    // A still picture: the glyph does not move by itself, and the item that shows it has to be
    // rotated. Eight even steps per turn suit the eight dots of the drawing.
    QString m_fa_spinner = QString(QChar(0xf110));
    QString m_fa_splotch = QString(QChar(0xf5bc));
    QString m_fa_spotify = QString(QChar(0xf1bc));
    QString m_fa_spray_can = QString(QChar(0xf5bd));
    // Filled in the solid family and an empty frame in the regular one, so with the regular family
    // it serves as the unticked box. fa_square_full (0xf45c) has sharp corners and is solid only.
    QString m_fa_square = QString(QChar(0xf0c8));
    QString m_fa_square_full = QString(QChar(0xf45c));
    QString m_fa_square_root_alt = QString(QChar(0xf698));
    QString m_fa_squarespace = QString(QChar(0xf5be));
    QString m_fa_stack_exchange = QString(QChar(0xf18d));
    QString m_fa_stack_overflow = QString(QChar(0xf16c));
    QString m_fa_stackpath = QString(QChar(0xf842));
    QString m_fa_stamp = QString(QChar(0xf5bf));
    // Together with the half star this makes a rating. The empty star is the same text in the
    // regular family.
    QString m_fa_star = QString(QChar(0xf005));
    QString m_fa_star_and_crescent = QString(QChar(0xf699));
    // The left half alone, also in the regular file. fa_star_half_alt (0xf5c0) shows a whole star
    // with one half filled, which keeps the full width of fa_star and so lines up in a row of
    // stars without an empty right half.
    QString m_fa_star_half = QString(QChar(0xf089));
    QString m_fa_star_half_alt = QString(QChar(0xf5c0));
    QString m_fa_star_of_david = QString(QChar(0xf69a));
    QString m_fa_star_of_life = QString(QChar(0xf621));
    QString m_fa_staylinked = QString(QChar(0xf3f5));
    QString m_fa_steam = QString(QChar(0xf1b6));
    QString m_fa_steam_square = QString(QChar(0xf1b7));
    QString m_fa_steam_symbol = QString(QChar(0xf3f6));
    // Lowest in the playback run. In fa_step_forward (0xf051) it has its counterpart at the other
    // end, nine code points up.
    QString m_fa_step_backward = QString(QChar(0xf048));
    QString m_fa_step_forward = QString(QChar(0xf051));
    QString m_fa_stethoscope = QString(QChar(0xf0f1));
    // A brand mark. The note that sticks is fa_sticky_note (0xf249), in the solid and regular
    // files.
    QString m_fa_sticker_mule = QString(QChar(0xf3f7));
    QString m_fa_sticky_note = QString(QChar(0xf249));
    // A filled square by its look, close to fa_square, but without an outlined form in the regular
    // file. The circled one (0xf28d) has one.
    QString m_fa_stop = QString(QChar(0xf04d));
    QString m_fa_stop_circle = QString(QChar(0xf28d));
    QString m_fa_stopwatch = QString(QChar(0xf2f2));
    QString m_fa_store = QString(QChar(0xf54e));
    QString m_fa_store_alt = QString(QChar(0xf54f));
    QString m_fa_strava = QString(QChar(0xf428));
    QString m_fa_stream = QString(QChar(0xf550));
    QString m_fa_street_view = QString(QChar(0xf21d));
    QString m_fa_strikethrough = QString(QChar(0xf0cc));
    // A brand mark, as is the letter form at 0xf42a; neither is a striped pattern.
    QString m_fa_stripe = QString(QChar(0xf429));
    QString m_fa_stripe_s = QString(QChar(0xf42a));
    QString m_fa_stroopwafel = QString(QChar(0xf551));
    QString m_fa_studiovinari = QString(QChar(0xf3f8));
    QString m_fa_stumbleupon = QString(QChar(0xf1a4));
    QString m_fa_stumbleupon_circle = QString(QChar(0xf1a3));
    // One above fa_superscript (0xf12b), so lowering comes after raising by code point but before
    // it in this list.
    QString m_fa_subscript = QString(QChar(0xf12c));
    QString m_fa_subway = QString(QChar(0xf239));
    QString m_fa_suitcase = QString(QChar(0xf0f2));
    QString m_fa_suitcase_rolling = QString(QChar(0xf5c1));
    // Also in the regular file and directly before the moon at 0xf186. The sun with clouds is
    // fa_cloud_sun.
    QString m_fa_sun = QString(QChar(0xf185));
    QString m_fa_superpowers = QString(QChar(0xf2dd));
    QString m_fa_superscript = QString(QChar(0xf12b));
    QString m_fa_supple = QString(QChar(0xf3f9));
    QString m_fa_surprise = QString(QChar(0xf5c2));
    QString m_fa_suse = QString(QChar(0xf7d6));
    QString m_fa_swatchbook = QString(QChar(0xf5c3));
    // A brand mark, and one of the late additions to the font with a value as high as 0xf8e1; an
    // older brands file may not have it.
    QString m_fa_swift = QString(QChar(0xf8e1));
    QString m_fa_swimmer = QString(QChar(0xf5c4));
    QString m_fa_swimming_pool = QString(QChar(0xf5c5));
    QString m_fa_symfony = QString(QChar(0xf83d));
    QString m_fa_synagogue = QString(QChar(0xf69b));
    // Two arrows in a circle, with the other drawing at 0xf2f1. Both can be rotated as a busy
    // sign, as the shape looks much the same after half a turn.
    QString m_fa_sync = QString(QChar(0xf021));
    QString m_fa_sync_alt = QString(QChar(0xf2f1));
    QString m_fa_syringe = QString(QChar(0xf48e));
    QString m_fa_table = QString(QChar(0xf0ce));
    QString m_fa_table_tennis = QString(QChar(0xf45d));
    // The device. fa_tablets (0xf490), only one letter longer, shows pills, so a completed name in
    // an editor can easily be the wrong one.
    QString m_fa_tablet = QString(QChar(0xf10a));
    QString m_fa_tablet_alt = QString(QChar(0xf3fa));
    QString m_fa_tablets = QString(QChar(0xf490));
    QString m_fa_tachometer_alt = QString(QChar(0xf3fd));
    // One label 0xf02b and several 0xf02c, directly before the book at 0xf02d.
    QString m_fa_tag = QString(QChar(0xf02b));
    QString m_fa_tags = QString(QChar(0xf02c));
    QString m_fa_tape = QString(QChar(0xf4db));
    QString m_fa_tasks = QString(QChar(0xf0ae));
    QString m_fa_taxi = QString(QChar(0xf1ba));
    QString m_fa_teamspeak = QString(QChar(0xf4f9));
    QString m_fa_teeth = QString(QChar(0xf62e));
    QString m_fa_teeth_open = QString(QChar(0xf62f));
    QString m_fa_telegram = QString(QChar(0xf2c6));
    QString m_fa_telegram_plane = QString(QChar(0xf3fe));
    // High is 0xf769 and low 0xf76b, two apart. They are drawn with a sun and a snowflake and are
    // not levels of the fa_thermometer set.
    QString m_fa_temperature_high = QString(QChar(0xf769));
    QString m_fa_temperature_low = QString(QChar(0xf76b));
    QString m_fa_tencent_weibo = QString(QChar(0xf1d5));
    QString m_fa_tenge = QString(QChar(0xf7d7));
    QString m_fa_terminal = QString(QChar(0xf120));
    QString m_fa_text_height = QString(QChar(0xf034));
    QString m_fa_text_width = QString(QChar(0xf035));
    // The small grid at 0xf00a stands between the large grid (0xf009) and the list (0xf00b). A
    // view switch with large tiles, small tiles and rows can use the three in code point order.
    QString m_fa_th = QString(QChar(0xf00a));
    QString m_fa_th_large = QString(QChar(0xf009));
    QString m_fa_th_list = QString(QChar(0xf00b));
    QString m_fa_the_red_yeti = QString(QChar(0xf69d));
    QString m_fa_theater_masks = QString(QChar(0xf630));
    QString m_fa_themeco = QString(QChar(0xf5c6));
    QString m_fa_themeisle = QString(QChar(0xf2b2));
    // The plain thermometer is a medical one at 0xf491 and not part of the five levels that follow
    // it here.
    QString m_fa_thermometer = QString(QChar(0xf491));
    // The levels count down as with the batteries: full 0xf2c7, three quarters 0xf2c8, half
    // 0xf2c9, quarter 0xf2ca, empty 0xf2cb. A level of n quarters from 0 to 4 is 0xf2cb - n, for
    // example 2 quarters gives 0xf2c9. The shower follows at 0xf2cc, so n must not go below 0.
    QString m_fa_thermometer_empty = QString(QChar(0xf2cb));
    QString m_fa_thermometer_full = QString(QChar(0xf2c7));
    QString m_fa_thermometer_half = QString(QChar(0xf2c9));
    QString m_fa_thermometer_quarter = QString(QChar(0xf2ca));
    QString m_fa_thermometer_three_quarters = QString(QChar(0xf2c8));
    QString m_fa_think_peaks = QString(QChar(0xf731));
    // Down has the higher code point, 0xf165, and up the lower, 0xf164. The sort icons directly
    // before them have it the other way round, down first. Both thumbs are also in the regular
    // file, so a vote can be shown outlined before and filled after it is given.
    QString m_fa_thumbs_down = QString(QChar(0xf165));
    QString m_fa_thumbs_up = QString(QChar(0xf164));
    QString m_fa_thumbtack = QString(QChar(0xf08d));
    QString m_fa_ticket_alt = QString(QChar(0xf3ff));
    // The cross for closing, the counterpart of fa_check at 0xf00c. It has nothing to do with
    // time, for which there is fa_clock (0xf017).
    QString m_fa_times = QString(QChar(0xf00d));
    QString m_fa_times_circle = QString(QChar(0xf057));
    // A drop, struck out in fa_tint_slash at 0xf5c7. There is no fixed step between the two.
    QString m_fa_tint = QString(QChar(0xf043));
    QString m_fa_tint_slash = QString(QChar(0xf5c7));
    QString m_fa_tired = QString(QChar(0xf5c8));
    // Off 0xf204 and on 0xf205, so the state can be added as 0 or 1. Both are in the solid file
    // only; the regular family shows no switch at all.
    QString m_fa_toggle_off = QString(QChar(0xf204));
    QString m_fa_toggle_on = QString(QChar(0xf205));
    QString m_fa_toilet = QString(QChar(0xf7d8));
    QString m_fa_toilet_paper = QString(QChar(0xf71e));
    QString m_fa_toolbox = QString(QChar(0xf552));
    QString m_fa_tools = QString(QChar(0xf7d9));
    QString m_fa_tooth = QString(QChar(0xf5c9));
    QString m_fa_torah = QString(QChar(0xf6a0));
    QString m_fa_torii_gate = QString(QChar(0xf6a1));
    QString m_fa_tractor = QString(QChar(0xf722));
    QString m_fa_trade_federation = QString(QChar(0xf513));
    QString m_fa_trademark = QString(QChar(0xf25c));
    QString m_fa_traffic_light = QString(QChar(0xf637));
    QString m_fa_train = QString(QChar(0xf238));
    QString m_fa_tram = QString(QChar(0xf7da));
    QString m_fa_transgender = QString(QChar(0xf224));
    QString m_fa_transgender_alt = QString(QChar(0xf225));
    // The plain bin (0xf1f8) is solid only, while fa_trash_alt (0xf2ed) is also in the regular
    // file. A delete button in the regular family has to use the "_alt" one.
    QString m_fa_trash = QString(QChar(0xf1f8));
    QString m_fa_trash_alt = QString(QChar(0xf2ed));
    // The restore icons are made for the two bins: 0xf829 goes with fa_trash and 0xf82a with
    // fa_trash_alt.
    QString m_fa_trash_restore = QString(QChar(0xf829));
    QString m_fa_trash_restore_alt = QString(QChar(0xf82a));
    QString m_fa_tree = QString(QChar(0xf1bb));
    QString m_fa_trello = QString(QChar(0xf181));
    QString m_fa_tripadvisor = QString(QChar(0xf262));
    QString m_fa_trophy = QString(QChar(0xf091));
    QString m_fa_truck = QString(QChar(0xf0d1));
    QString m_fa_truck_loading = QString(QChar(0xf4de));
    QString m_fa_truck_monster = QString(QChar(0xf63b));
    QString m_fa_truck_moving = QString(QChar(0xf4df));
    QString m_fa_truck_pickup = QString(QChar(0xf63c));
    QString m_fa_tshirt = QString(QChar(0xf553));
    QString m_fa_tty = QString(QChar(0xf1e4));
    QString m_fa_tumblr = QString(QChar(0xf173));
    QString m_fa_tumblr_square = QString(QChar(0xf174));
    QString m_fa_tv = QString(QChar(0xf26c));
    QString m_fa_twitch = QString(QChar(0xf1e8));
    QString m_fa_twitter = QString(QChar(0xf099));
    QString m_fa_twitter_square = QString(QChar(0xf081));
    QString m_fa_typo3 = QString(QChar(0xf42b));
    QString m_fa_uber = QString(QChar(0xf402));
    QString m_fa_ubuntu = QString(QChar(0xf7df));
    QString m_fa_uikit = QString(QChar(0xf403));
    QString m_fa_umbraco = QString(QChar(0xf8e8));
    // The open umbrella; the one on a beach is at 0xf5ca and a different drawing. fa_umbraco above
    // is a brand mark.
    QString m_fa_umbrella = QString(QChar(0xf0e9));
    QString m_fa_umbrella_beach = QString(QChar(0xf5ca));
    QString m_fa_underline = QString(QChar(0xf0cd));
    // The plain arrow to the left; its counterpart fa_redo is at 0xf01e. The "_alt" form at 0xf2ea
    // belongs with fa_redo_alt (0xf2f9).
    QString m_fa_undo = QString(QChar(0xf0e2));
    QString m_fa_undo_alt = QString(QChar(0xf2ea));
    QString m_fa_uniregistry = QString(QChar(0xf404));
    QString m_fa_universal_access = QString(QChar(0xf29a));
    QString m_fa_university = QString(QChar(0xf19c));
    QString m_fa_unlink = QString(QChar(0xf127));
    // A padlock with its shackle open, in the solid file although its neighbours 0xf09a and 0xf09b
    // are brand marks. fa_unlock_alt (0xf13e) shows a keyhole as well.
    QString m_fa_unlock = QString(QChar(0xf09c));
    QString m_fa_unlock_alt = QString(QChar(0xf13e));
    QString m_fa_untappd = QString(QChar(0xf405));
    QString m_fa_upload = QString(QChar(0xf093));
    QString m_fa_ups = QString(QChar(0xf7e0));
    QString m_fa_usb = QString(QChar(0xf287));
    // The plain person, also in the regular file. Of the other entries that start with "user",
    // fa_user_circle (0xf2bd) is the only one that has an outlined form in the Free set.
    QString m_fa_user = QString(QChar(0xf007));
    QString m_fa_user_alt = QString(QChar(0xf406));
    // Begins the main run of persons with a sign, alphabetical and without a gap from 0xf4fa here
    // to 0xf508 for fa_user_tie, with fa_users_cog after it at 0xf509. The carry from 0xf4ff
    // (edit) to 0xf500 (friends) is in the middle of it. The value after the run, 0xf50a, is a
    // brand mark.
    QString m_fa_user_alt_slash = QString(QChar(0xf4fa));
    QString m_fa_user_astronaut = QString(QChar(0xf4fb));
    QString m_fa_user_check = QString(QChar(0xf4fc));
    QString m_fa_user_circle = QString(QChar(0xf2bd));
    QString m_fa_user_clock = QString(QChar(0xf4fd));
    QString m_fa_user_cog = QString(QChar(0xf4fe));
    QString m_fa_user_edit = QString(QChar(0xf4ff));
    QString m_fa_user_friends = QString(QChar(0xf500));
    QString m_fa_user_graduate = QString(QChar(0xf501));
    // Not in the run of its neighbours: injured is 0xf728, as md is 0xf0f0, nurse 0xf82f and
    // secret 0xf21b. In this list they stand between the members of the run, so the values jump
    // back and forth here without anything being out of place.
    QString m_fa_user_injured = QString(QChar(0xf728));
    QString m_fa_user_lock = QString(QChar(0xf502));
    QString m_fa_user_md = QString(QChar(0xf0f0));
    QString m_fa_user_minus = QString(QChar(0xf503));
    QString m_fa_user_ninja = QString(QChar(0xf504));
    QString m_fa_user_nurse = QString(QChar(0xf82f));
    // Adding and removing a person are two older neighbours, plus 0xf234 and times 0xf235. The
    // minus sign is in the newer run at 0xf503, so plus and minus do not form a pair by code
    // point.
    QString m_fa_user_plus = QString(QChar(0xf234));
    QString m_fa_user_secret = QString(QChar(0xf21b));
    QString m_fa_user_shield = QString(QChar(0xf505));
    QString m_fa_user_slash = QString(QChar(0xf506));
    QString m_fa_user_tag = QString(QChar(0xf507));
    QString m_fa_user_tie = QString(QChar(0xf508));
    QString m_fa_user_times = QString(QChar(0xf235));
    // A group of three. Two persons are fa_user_friends (0xf500), which is listed under "user" and
    // not here.
    QString m_fa_users = QString(QChar(0xf0c0));
    QString m_fa_users_cog = QString(QChar(0xf509));
    QString m_fa_usps = QString(QChar(0xf7e1));
    QString m_fa_ussunnah = QString(QChar(0xf407));
    QString m_fa_utensil_spoon = QString(QChar(0xf2e5));
    QString m_fa_utensils = QString(QChar(0xf2e7));
    QString m_fa_vaadin = QString(QChar(0xf408));
    QString m_fa_vector_square = QString(QChar(0xf5cb));
    QString m_fa_venus = QString(QChar(0xf221));
    QString m_fa_venus_double = QString(QChar(0xf226));
    QString m_fa_venus_mars = QString(QChar(0xf228));
    QString m_fa_viacoin = QString(QChar(0xf237));
    QString m_fa_viadeo = QString(QChar(0xf2a9));
    QString m_fa_viadeo_square = QString(QChar(0xf2aa));
    QString m_fa_vial = QString(QChar(0xf492));
    QString m_fa_vials = QString(QChar(0xf493));
    QString m_fa_viber = QString(QChar(0xf409));
    // The camera for moving pictures, right before the image at 0xf03e. The struck-out one is at
    // 0xf4e2, so switching between on and off needs both members.
    QString m_fa_video = QString(QChar(0xf03d));
    QString m_fa_video_slash = QString(QChar(0xf4e2));
    QString m_fa_vihara = QString(QChar(0xf6a7));
    QString m_fa_vimeo = QString(QChar(0xf40a));
    QString m_fa_vimeo_square = QString(QChar(0xf194));
    QString m_fa_vimeo_v = QString(QChar(0xf27d));
    // A brand mark, not the plant; the leaf is fa_leaf (0xf06c) in the solid file.
    QString m_fa_vine = QString(QChar(0xf1ca));
    QString m_fa_vk = QString(QChar(0xf189));
    QString m_fa_vnv = QString(QChar(0xf40b));
    QString m_fa_voicemail = QString(QChar(0xf897));
    QString m_fa_volleyball_ball = QString(QChar(0xf45f));
    // Off 0xf026, down 0xf027 and up 0xf028 rise with the loudness, although this list has down
    // first. A volume in three steps from 0 to 2 can be added to 0xf026.
    QString m_fa_volume_down = QString(QChar(0xf027));
    // The loudspeaker with a cross, apart from the others at 0xf6a9. fa_volume_off shows only the
    // loudspeaker without waves, so for a clear "muted" sign this is the one to take.
    QString m_fa_volume_mute = QString(QChar(0xf6a9));
    QString m_fa_volume_off = QString(QChar(0xf026));
    QString m_fa_volume_up = QString(QChar(0xf028));
    QString m_fa_vote_yea = QString(QChar(0xf772));
    QString m_fa_vr_cardboard = QString(QChar(0xf729));
    QString m_fa_vuejs = QString(QChar(0xf41f));
    QString m_fa_walking = QString(QChar(0xf554));
    QString m_fa_wallet = QString(QChar(0xf555));
    QString m_fa_warehouse = QString(QChar(0xf494));
    QString m_fa_water = QString(QChar(0xf773));
    QString m_fa_wave_square = QString(QChar(0xf83e));
    QString m_fa_waze = QString(QChar(0xf83f));
    QString m_fa_weebly = QString(QChar(0xf5cc));
    QString m_fa_weibo = QString(QChar(0xf18a));
    QString m_fa_weight = QString(QChar(0xf496));
    QString m_fa_weight_hanging = QString(QChar(0xf5cd));
    QString m_fa_weixin = QString(QChar(0xf1d7));
    QString m_fa_whatsapp = QString(QChar(0xf232));
    QString m_fa_whatsapp_square = QString(QChar(0xf40c));
    QString m_fa_wheelchair = QString(QChar(0xf193));
    QString m_fa_whmcs = QString(QChar(0xf40d));
    // In the solid file, unlike the bluetooth marks. It is one fixed picture with full strength;
    // there are no members for weaker signals.
    QString m_fa_wifi = QString(QChar(0xf1eb));
    QString m_fa_wikipedia_w = QString(QChar(0xf266));
    QString m_fa_wind = QString(QChar(0xf72e));
    // The cross in a window frame was added apart from the other three window buttons, at 0xf410.
    // All four are also in the regular file.
    QString m_fa_window_close = QString(QChar(0xf410));
    // Maximize 0xf2d0, minimize 0xf2d1 and restore 0xf2d2 are in a row. A window's size button
    // changes between the first and the third, so the step is 2 and passes over minimize.
    QString m_fa_window_maximize = QString(QChar(0xf2d0));
    QString m_fa_window_minimize = QString(QChar(0xf2d1));
    QString m_fa_window_restore = QString(QChar(0xf2d2));
    // A platform mark in the brands file, not the plural of a window. It stands with the other
    // platforms from 0xf179 to 0xf17c, and the window frames above need a different family.
    QString m_fa_windows = QString(QChar(0xf17a));
    QString m_fa_wine_bottle = QString(QChar(0xf72f));
    // The glass has its second drawing at 0xf5ce, and the bottle is at 0xf72f. None of the three
    // is in the regular file.
    QString m_fa_wine_glass = QString(QChar(0xf4e3));
    QString m_fa_wine_glass_alt = QString(QChar(0xf5ce));
    QString m_fa_wix = QString(QChar(0xf5cf));
    QString m_fa_wizards_of_the_coast = QString(QChar(0xf730));
    QString m_fa_wolf_pack_battalion = QString(QChar(0xf514));
    // The last of the solid currency signs in the run from 0xf153. The next value, 0xf15a, is in
    // the brands file.
    QString m_fa_won_sign = QString(QChar(0xf159));
    QString m_fa_wordpress = QString(QChar(0xf19a));
    QString m_fa_wordpress_simple = QString(QChar(0xf411));
    QString m_fa_wpbeginner = QString(QChar(0xf297));
    QString m_fa_wpexplorer = QString(QChar(0xf2de));
    QString m_fa_wpforms = QString(QChar(0xf298));
    QString m_fa_wpressr = QString(QChar(0xf3e4));
    // The single tool. fa_tools (0xf7d9) shows two crossed ones, and fa_cog is the more common
    // sign for settings.
    QString m_fa_wrench = QString(QChar(0xf0ad));
    QString m_fa_x_ray = QString(QChar(0xf497));
    QString m_fa_xbox = QString(QChar(0xf412));
    QString m_fa_xing = QString(QChar(0xf168));
    QString m_fa_xing_square = QString(QChar(0xf169));
    QString m_fa_y_combinator = QString(QChar(0xf23b));
    QString m_fa_yahoo = QString(QChar(0xf19e));
    QString m_fa_yammer = QString(QChar(0xf840));
    QString m_fa_yandex = QString(QChar(0xf413));
    QString m_fa_yandex_international = QString(QChar(0xf414));
    QString m_fa_yarn = QString(QChar(0xf7e3));
    QString m_fa_yelp = QString(QChar(0xf1e9));
    // Between the rupee (0xf156) and the ruble (0xf158). Several currencies share one of these
    // signs, so the choice of an icon by currency code needs a table and not a rule.
    QString m_fa_yen_sign = QString(QChar(0xf157));
    QString m_fa_yin_yang = QString(QChar(0xf6ad));
    QString m_fa_yoast = QString(QChar(0xf2b1));
    QString m_fa_youtube = QString(QChar(0xf167));
    QString m_fa_youtube_square = QString(QChar(0xf431));
    // The end of the table. A new icon goes into both lists at its alphabetical place, with the
    // same name in the property and the member. If only the Q_PROPERTY is added the build fails,
    // as it names a member that does not exist; if only the member is added everything compiles,
    // but QML reads the missing property as undefined.
    QString m_fa_zhihu = QString(QChar(0xf63f));
};
