#include "ui/macos_bundle.h"

#import <Foundation/Foundation.h>

namespace quirelane::ui {

void set_bundle_icon_file() noexcept {
    @try {
        @autoreleasepool {
            NSBundle* bundle = [NSBundle mainBundle];
            if (bundle == nil) return;
            NSDictionary* info = [bundle localizedInfoDictionary];
            if (info == nil || [info count] == 0) info = [bundle infoDictionary];
            if (info == nil || [info count] == 0) return;
            // The bundle hands out its own dictionary; an immutable one throws and is left alone.
            [(NSMutableDictionary*)info setObject:@"123.icns" forKey:@"CFBundleIconFile"];
        }
    } @catch (id) {
    }
}

}  // namespace quirelane::ui
