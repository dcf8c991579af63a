// The main page opened at the page named by ?page=, for browser tests of pages that only
// other pages lead to. Served by the development server, never built into the program.
import { useAppStore, type PageId } from '../../core/appStore';

const page = new URLSearchParams(location.search).get('page');
if (page) useAppStore.setState({ page: page as PageId });
void import('../../main');
