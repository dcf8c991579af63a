// The page that is built later; it shows nothing yet.
const Empty = () => <div data-pending-page="" />;

export const SettingsPage = Empty;
